/*
 * Turns the arguments into Options or the first error found, and prints the help from the same
 * table. scan handles syntax alone and yields occurrences in the order given, plus the free
 * arguments. parse_options then settles -Z, help, unstable options and conflicts, in that order,
 * before it applies the values one by one. The apply functions check a value and store it only
 * when it is valid.
 */
#include "command_line/options.h"

#include <algorithm>
#include <array>

#include "command_line/unsigned_text.h"

namespace harness {
namespace {

// The enumerators stand in the order of the rows in option_table, because spec_of uses the value
// as an index. A new option needs its enumerator and its row at the same position, and a case in
// parse_options.
enum class OptionId : std::uint8_t {
  include_ignored,
  ignored,
  force_run_in_process,
  exclude_expected_failures,
  test,
  bench,
  list,
  fail_fast,
  help,
  logfile,
  no_capture,
  nocapture,
  test_threads,
  skip,
  quiet,
  exact,
  color,
  format,
  show_output,
  unstable,
  report_time,
  ensure_time,
  shuffle,
  shuffle_seed,
};

// One row of the table. The parser uses value_name to tell a flag from an option that takes a
// value, so its text matters beyond the help.
struct OptionSpec {
  OptionId id;
  char short_name;              // '\0': none
  std::string_view long_name;   // empty: none
  std::string_view value_name;  // empty: a flag
  std::string_view help;        // lines separated by '\n'
  // Unless this is set, scan rejects a second occurrence.
  bool repeatable = false;
  // Needs -Z unstable-options, and is named again in the last paragraph of the help.
  bool unstable = false;
  // When false the option still parses but stays out of the help, as nocapture does.
  bool listed = true;
};

// Help order is table order.
constexpr std::array option_table{
    OptionSpec{OptionId::include_ignored, '\0', "include-ignored", "",
               "Run ignored and not ignored tests"},
    OptionSpec{OptionId::ignored, '\0', "ignored", "", "Run only ignored tests"},
    OptionSpec{OptionId::force_run_in_process, '\0', "force-run-in-process", "",
               "Run every test inside the test process, even when\n"
               "KIV_TEST_ISOLATION=process asks for a process per test",
               false, true},
    OptionSpec{OptionId::exclude_expected_failures, '\0', "exclude-expected-failures", "",
               "Excludes tests marked as expected failures", false, true},
    OptionSpec{OptionId::test, '\0', "test", "", "Run tests and not benchmarks"},
    OptionSpec{OptionId::bench, '\0', "bench", "", "Run benchmarks instead of tests"},
    OptionSpec{OptionId::list, '\0', "list", "", "List all tests and benchmarks"},
    OptionSpec{OptionId::fail_fast, '\0', "fail-fast", "",
               "Don't start new tests after the first failure", false, true},
    OptionSpec{OptionId::help, 'h', "help", "", "Display this message"},
    OptionSpec{OptionId::logfile, '\0', "logfile", "PATH",
               "Write logs to the specified file (deprecated)"},
    OptionSpec{OptionId::no_capture, '\0', "no-capture", "",
               "don't capture stdout/stderr of each task, allow printing directly"},
    OptionSpec{OptionId::nocapture, '\0', "nocapture", "", "", false, false, false},
    OptionSpec{OptionId::test_threads, '\0', "test-threads", "n_threads",
               "Number of threads used for running tests in parallel"},
    OptionSpec{OptionId::skip, '\0', "skip", "FILTER",
               "Skip tests whose names contain FILTER (this flag can be used multiple times)",
               true},
    OptionSpec{OptionId::quiet, 'q', "quiet", "",
               "Display one character per test instead of one line. Alias to --format=terse"},
    OptionSpec{OptionId::exact, '\0', "exact", "",
               "Exactly match filters rather than by substring"},
    OptionSpec{OptionId::color, '\0', "color", "auto|always|never",
               "Configure coloring of output:\n"
               "  auto = colorize when output is captured and stdout is a terminal (default);\n"
               "  always = always colorize output;\n"
               "  never = never colorize output;"},
    OptionSpec{OptionId::format, '\0', "format", "pretty|terse|json|junit",
               "Configure formatting of output:\n"
               "  pretty = one line per test (default);\n"
               "  terse = one character per test;\n"
               "  json = one JSON object per event and line (unstable);\n"
               "  junit = one JUnit XML report (unstable)"},
    OptionSpec{OptionId::show_output, '\0', "show-output", "",
               "Show captured stdout of successful tests"},
    OptionSpec{OptionId::unstable, 'Z', "", "unstable-options",
               "Enable the experimental options listed at the end;\n"
               "accepted only when KIV_TEST_UNSTABLE=1"},
    OptionSpec{OptionId::report_time, '\0', "report-time", "",
               "Show execution time of each test.\n"
               "Times are coloured against warning and critical thresholds, by default\n"
               "50,100 ms for unit tests and 500,1000 ms for integration and documentation\n"
               "tests; set KIV_TEST_TIME_UNIT, KIV_TEST_TIME_INTEGRATION or\n"
               "KIV_TEST_TIME_DOCTEST to WARN_MS,CRITICAL_MS to change them",
               false, true},
    OptionSpec{OptionId::ensure_time, '\0', "ensure-time", "",
               "Treat excess of the test execution time limit as error.\n"
               "A test that runs longer than the critical threshold of its kind (see\n"
               "--report-time) fails; the times are shown as with --report-time",
               false, true},
    OptionSpec{OptionId::shuffle, '\0', "shuffle", "", "Run tests in random order", false, true},
    OptionSpec{OptionId::shuffle_seed, '\0', "shuffle-seed", "SEED",
               "Run tests in random order; seed the random number generator with SEED", false,
               true},
};

constexpr const OptionSpec& spec_of(OptionId id) {
  return option_table[static_cast<std::size_t>(id)];
}

// Comparing addresses stops the build when a row's id differs from its position, as after swapping
// two rows or inserting one in the wrong place.
static_assert(std::all_of(option_table.begin(), option_table.end(),
                          [](const OptionSpec& spec) { return &spec_of(spec.id) == &spec; }),
              "option_table is indexed by OptionId");

// How errors and the help name an option: its long name when it has one.
std::string display_name(const OptionSpec& spec) {
  return spec.long_name.empty() ? std::string(1, spec.short_name) : std::string(spec.long_name);
}

// The name as typed: --skip, or -Z for the option that has no long name.
std::string dashed_name(const OptionSpec& spec) {
  return spec.long_name.empty() ? "-" + std::string(1, spec.short_name)
                                : "--" + std::string(spec.long_name);
}

// Only a full name matches; abbreviations such as --ski are not found. The test for an empty long
// name keeps an argument like --=x, whose name is empty, from matching the row of -Z.
const OptionSpec* find_long(std::string_view name) {
  for (const OptionSpec& spec : option_table) {
    if (!spec.long_name.empty() && spec.long_name == name) return &spec;
  }
  return nullptr;
}

// Case matters, so -z does not find -Z. The '\0' test keeps rows without a short name from
// matching a null character.
const OptionSpec* find_short(char name) {
  for (const OptionSpec& spec : option_table) {
    if (spec.short_name != '\0' && spec.short_name == name) return &spec;
  }
  return nullptr;
}

// One option as it was given; value stays empty for a flag.
struct Occurrence {
  OptionId id;
  std::string value;
};

// The occurrences keep command line order, which later decides which bad value is reported first.
// The free arguments become the filters.
struct Scanned {
  std::vector<Occurrence> occurrences;
  std::vector<std::string> free;
};

// Splits the arguments without judging the values. Options and free arguments may be mixed, so "a
// --exact b" gives one occurrence and the free arguments a and b. The first syntax error ends the
// scan; repeated options are looked for only after all arguments have been read.
std::variant<Scanned, OptionError> scan(std::span<const std::string_view> args) {
  Scanned scanned;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the value of `spec` from `attached` or from the next argument.
    const auto take_value =
        [&](const OptionSpec& spec,
            std::optional<std::string_view> attached) -> std::optional<OptionError> {
      // An attached value counts even when empty: "--skip=" records an empty value and leaves the
      // next argument alone.
      if (attached) {
        scanned.occurrences.push_back({spec.id, std::string(*attached)});
      } else if (i + 1 < args.size()) {
        // Advancing i here keeps the outer loop from reading the value again as an argument. The
        // value is taken as it stands, even with a leading dash: "--skip --exact" skips by the
        // text --exact.
        scanned.occurrences.push_back({spec.id, std::string(args[++i])});
      } else {
        return OptionError{"Argument to option '" + display_name(spec) + "' missing"};
      }
      return std::nullopt;
    };

    // Must come before the test for a leading "--", which would look up an empty name and fail.
    // All that follows is free, dashes or not, and the + 1 leaves out the separator itself.
    if (arg == "--") {
      scanned.free.insert(scanned.free.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
      break;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      const std::size_t equals = body.find('=');
      // Only the first '=' splits, so "--logfile=a=b" gives the name logfile and the value a=b.
      // Without one, equals is npos and substr keeps the whole body.
      const std::string_view name = body.substr(0, equals);
      const OptionSpec* spec = find_long(name);
      if (spec == nullptr) return OptionError{"Unrecognized option: '" + std::string(name) + "'"};
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) attached = body.substr(equals + 1);
      if (spec->value_name.empty()) {
        if (attached) {
          return OptionError{"Option '" + display_name(*spec) + "' does not take an argument"};
        }
        scanned.occurrences.push_back({spec->id, {}});
      } else if (auto error = take_value(*spec, attached)) {
        return *error;
      }
      continue;
    }
    // A lone "-" is too short to be a cluster and falls through to the free arguments.
    if (arg.size() > 1 && arg.front() == '-') {
      // A cluster of short options; a value-taking one takes the rest of the
      // cluster, or the next argument when it ends the cluster.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const OptionSpec* spec = find_short(arg[at]);
        if (spec == nullptr) {
          return OptionError{"Unrecognized option: '" + std::string(1, arg[at]) + "'"};
        }
        if (spec->value_name.empty()) {
          scanned.occurrences.push_back({spec->id, {}});
          continue;
        }
        std::optional<std::string_view> attached;
        // With "-qZfoo" the value of Z is foo; with "-qZ foo" nothing is attached and take_value
        // moves on to the next argument.
        if (at + 1 < arg.size()) attached = arg.substr(at + 1);
        if (auto error = take_value(*spec, attached)) return *error;
        // The rest of the cluster, if there was any, has been used as the value, so no letters are
        // left to read.
        break;
      }
      continue;
    }
    scanned.free.emplace_back(arg);
  }

  // Counting goes by id, so "-q --quiet" is a repetition, while --no-capture and --nocapture have
  // separate ids and may appear together. With several repeated options, the one earliest in the
  // table is reported.
  for (const OptionSpec& spec : option_table) {
    if (spec.repeatable) continue;
    const auto count =
        std::count_if(scanned.occurrences.begin(), scanned.occurrences.end(),
                      [&](const Occurrence& occurrence) { return occurrence.id == spec.id; });
    if (count > 1) {
      return OptionError{"Option '" + display_name(spec) + "' given more than once"};
    }
  }
  return scanned;
}

std::string unstable_message(std::string_view what) {
  return std::string(what) + " is unstable: it needs -Z unstable-options (and KIV_TEST_UNSTABLE=1)";
}

// The two machine-readable formats are held back here by value, because --format itself is a
// stable option and passes the check by row in parse_options.
std::optional<OptionError> apply_format(const std::string& value, bool unstable_options,
                                        Options& options) {
  if (value == "pretty") {
    options.format = Format::pretty;
  } else if (value == "terse") {
    options.format = Format::terse;
  } else if (value == "json" || value == "junit") {
    if (!unstable_options) return OptionError{unstable_message("the format `" + value + "`")};
    options.format = value == "json" ? Format::json : Format::junit;
  } else {
    return OptionError{"argument for --format must be pretty, terse, json or junit (was " + value +
                       ")"};
  }
  return std::nullopt;
}

std::optional<OptionError> apply_color(const std::string& value, Options& options) {
  if (value == "auto") {
    options.color = ColorChoice::automatic;
  } else if (value == "always") {
    options.color = ColorChoice::always;
  } else if (value == "never") {
    options.color = ColorChoice::never;
  } else {
    return OptionError{"argument for --color must be auto, always, or never (was " + value + ")"};
  }
  return std::nullopt;
}

std::optional<OptionError> apply_test_threads(const std::string& value, Options& options) {
  const auto parsed = parse_unsigned(value, SIZE_MAX);
  if (const auto* error = std::get_if<NumberError>(&parsed)) {
    return OptionError{"argument for --test-threads must be a number > 0 (error: " + error->text +
                       ")"};
  }
  const auto threads = static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
  // Zero has its own message. Leaving test_threads unset is how Options says that no number was
  // given.
  if (threads == 0) return OptionError{"argument for --test-threads must not be 0"};
  options.test_threads = threads;
  return std::nullopt;
}

// Zero is a valid seed, and the optional tells it apart from no seed. Only the seed is stored
// here; shuffle keeps its value.
std::optional<OptionError> apply_shuffle_seed(const std::string& value, Options& options) {
  const auto parsed = parse_unsigned(value);
  if (const auto* error = std::get_if<NumberError>(&parsed)) {
    return OptionError{"argument for --shuffle-seed must be a number (error: " + error->text + ")"};
  }
  options.shuffle_seed = std::get<std::uint64_t>(parsed);
  return std::nullopt;
}

}  // namespace

// The order of the steps decides which error wins: syntax, then -Z, then unstable options, then
// the ignored conflict, then the values from left to right.
std::variant<Options, OptionError> parse_options(std::span<const std::string_view> args,
                                                 bool unstable_mode) {
  auto scanned = scan(args);
  if (auto* error = std::get_if<OptionError>(&scanned)) return std::move(*error);
  Scanned& scanned_args = std::get<Scanned>(scanned);
  const std::vector<Occurrence>& occurrences = scanned_args.occurrences;

  const auto present = [&](OptionId id) {
    return std::any_of(occurrences.begin(), occurrences.end(),
                       [&](const Occurrence& occurrence) { return occurrence.id == id; });
  };

  Options options;
  // Handled ahead of the other options so that the position of -Z does not matter: "--format=json
  // -Z unstable-options" is accepted in unstable mode, although the format comes first.
  for (const Occurrence& occurrence : occurrences) {
    if (occurrence.id != OptionId::unstable) continue;
    if (!unstable_mode) {
      return OptionError{"the option `-Z` is accepted only in unstable mode (KIV_TEST_UNSTABLE=1)"};
    }
    if (occurrence.value != "unstable-options") return OptionError{"Unrecognized option to `Z`"};
    options.unstable_options = true;
  }
  // Returns before filters and values are applied, so apart from unstable_options the other fields
  // keep their defaults.
  if (present(OptionId::help)) {
    options.help = true;
    return options;
  }
  if (!options.unstable_options) {
    for (const OptionSpec& spec : option_table) {
      if (spec.unstable && present(spec.id)) {
        return OptionError{unstable_message("the option `" + dashed_name(spec) + "`")};
      }
    }
  }
  // Both options write the same field, so without this check the later one would silently win.
  if (present(OptionId::ignored) && present(OptionId::include_ignored)) {
    return OptionError{"the options --include-ignored and --ignored are mutually exclusive"};
  }

  // Moves only the free arguments; occurrences refers to the other member and stays usable below.
  options.filters = std::move(scanned_args.free);
  // Applied before the loop so that an explicit --format wins wherever it stands: "--format=pretty
  // -q" gives pretty.
  if (present(OptionId::quiet)) options.format = Format::terse;
  for (const Occurrence& occurrence : occurrences) {
    std::optional<OptionError> error;
    // There is no default, so a compiler that warns about unhandled enumerators can point out a
    // new option missing here.
    switch (occurrence.id) {
      case OptionId::include_ignored:
        options.ignored = IgnoredCases::include;
        break;
      case OptionId::ignored:
        options.ignored = IgnoredCases::only;
        break;
      case OptionId::force_run_in_process:
        options.force_run_in_process = true;
        break;
      case OptionId::exclude_expected_failures:
        options.exclude_expected_failures = true;
        break;
      case OptionId::test:
        options.test = true;
        break;
      case OptionId::bench:
        options.bench = true;
        break;
      case OptionId::list:
        options.list = true;
        break;
      case OptionId::fail_fast:
        options.fail_fast = true;
        break;
      case OptionId::logfile:
        options.logfile = occurrence.value;
        break;
      case OptionId::no_capture:
      case OptionId::nocapture:
        options.no_capture = true;
        break;
      case OptionId::test_threads:
        error = apply_test_threads(occurrence.value, options);
        break;
      case OptionId::skip:
        // Appends, since --skip is repeatable: "--skip a --skip b" keeps both filters.
        options.skips.push_back(occurrence.value);
        break;
      case OptionId::exact:
        options.exact = true;
        break;
      case OptionId::color:
        error = apply_color(occurrence.value, options);
        break;
      case OptionId::format:
        error = apply_format(occurrence.value, options.unstable_options, options);
        break;
      case OptionId::show_output:
        options.show_output = true;
        break;
      case OptionId::report_time:
        options.report_time = true;
        break;
      case OptionId::ensure_time:
        options.ensure_time = true;
        break;
      case OptionId::shuffle:
        options.shuffle = true;
        break;
      case OptionId::shuffle_seed:
        error = apply_shuffle_seed(occurrence.value, options);
        break;
      // Nothing is left to do: help has returned already, and quiet and unstable were applied
      // above.
      case OptionId::help:
      case OptionId::quiet:
      case OptionId::unstable:
        break;
    }
    if (error) return std::move(*error);
  }
  return options;
}

// Goes over the table twice, first to find the widest label and then to print the rows, so that
// all help texts start in the same column.
std::string help_text(std::string_view program) {
  // Gives "  -q, --quiet", "      --skip FILTER" or "  -Z unstable-options". The four blanks in
  // place of a missing short name make the long names line up.
  const auto label_of = [](const OptionSpec& spec) {
    std::string label = spec.short_name != '\0' ? std::string("  -") + spec.short_name : "    ";
    if (!spec.long_name.empty()) {
      label += spec.short_name != '\0' ? ", --" : "  --";
      label += spec.long_name;
    }
    if (!spec.value_name.empty()) {
      label += ' ';
      label += spec.value_name;
    }
    return label;
  };
  std::size_t width = 0;
  for (const OptionSpec& spec : option_table) {
    // Hidden options are left out, or they could widen the column for a label that is not printed.
    if (spec.listed) width = std::max(width, label_of(spec).size());
  }
  // The widest label is that of --format with 38 characters, so the help texts begin after 41.
  width += 3;

  std::string text = "Usage: " + std::string(program) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  std::vector<std::string> unstable_words;
  for (const OptionSpec& spec : option_table) {
    if (!spec.listed) continue;
    std::string label = label_of(spec);
    // Only pads and never cuts, because width is larger than any listed label.
    label.resize(width, ' ');
    text += label;
    std::string_view help = spec.help;
    // Each line break in the help is followed by width blanks, which puts the next line under the
    // first. The text after the last break, or the whole text when there is none, is appended
    // after the loop.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text.append(help.substr(0, end));
      text += '\n';
      text.append(width, ' ');
      help.remove_prefix(end + 1);
    }
    text.append(help);
    text += '\n';
    // The comma belongs to the word, so wrapping cannot part it from the name.
    if (spec.unstable) unstable_words.push_back(dashed_name(spec) + ",");
  }
  text +=
      "\n"
      "The FILTERS select the tests whose names contain at least one of them (with\n"
      "--exact: equal one of them); without FILTERS every test is selected.\n"
      "\n"
      "All tests run in parallel, as many at a time as --test-threads says (else the\n"
      "KIV_TEST_THREADS environment variable, else the number of processors); with\n"
      "--test-threads 1 they run one after another.\n"
      "\n"
      "Tests run in alphabetical order of their names unless shuffled.\n"
      "\n"
      "The standard output and standard error of each test are captured and shown only\n"
      "for failed tests (and with --show-output for passed ones); --no-capture, or\n"
      "KIV_TEST_NOCAPTURE set to anything but 0, turns capture off.\n"
      "\n";
  // The unstable options, wrapped at 80 columns.
  for (const char* word : {"and", "the", "json", "and", "junit", "formats."}) {
    // These words finish the sentence begun by the option names, and wrap along with them.
    unstable_words.emplace_back(word);
  }
  std::string line = "Unstable (need -Z unstable-options):";
  for (const std::string& word : unstable_words) {
    // The 1 is the blank before the word: a line of 75 takes a word of 4 and is exactly 80 long,
    // while a word of 5 starts a new line. The word is added in both cases, without a leading
    // blank on a new line.
    if (line.size() + 1 + word.size() > 80) {
      text += line + "\n";
      line.clear();
    } else {
      line += ' ';
    }
    line += word;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still waiting
  // here.
  text += line + "\n";
  return text;
}

}  // namespace harness
