/*
 * Turns the command line into a Settings or a usage error, and writes the --help text, both from
 * one table of option specs. scan splits the arguments into occurrences and free words without
 * touching a setting. parse_command_line then applies -Z, handles help, refuses unstable and
 * conflicting options, and applies the remaining occurrences through the function each spec
 * carries. That order matters, because -Z decides what the later steps accept. The first error
 * found ends the work and is returned in place of the result.
 */
#include "config/options.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "config/unsigned_text.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

// Declared ahead because Apply takes a spec and a spec holds an Apply.
struct OptionSpec;

// What an occurrence of an option does to the settings; a usage error
// when its value is not one the option takes.
using Apply = std::optional<HarnessError> (*)(Settings& settings, const OptionSpec& spec,
                                              std::string_view value);

// The table fills this by position, so a new field belongs at the end. The four flags after
// `apply` are easy to misread: quiet's `false, false, true, true` means not repeatable, not
// unstable, listed, applied first.
struct OptionSpec {
  char short_name;              // '\0': none
  std::string_view long_name;   // empty: none
  std::string_view value_name;  // empty: a flag
  std::string_view help;        // lines separated by '\n'
  Apply apply;
  // Unless this is set, scan refuses a second occurrence.
  bool repeatable = false;
  // Refused by parse_command_line until -Z unstable-options has been applied.
  bool unstable = false;
  // When false, help_text leaves the option out though it is still parsed, as for nocapture.
  bool listed = true;
  // Applied before the other options, so that they override it.
  bool applied_first = false;
};

// How errors and the help name an option: its long name when it has one.
std::string display_name(const OptionSpec& spec) {
  return spec.long_name.empty() ? std::string(1, spec.short_name) : std::string(spec.long_name);
}

// The name as a user types it: `--color`, or `-Z` for a spec without a long name.
std::string dashed_name(const OptionSpec& spec) {
  return spec.long_name.empty() ? "-" + std::string(1, spec.short_name)
                                : "--" + std::string(spec.long_name);
}

// `what` brings its own noun and quotes, such as "the option `--shuffle`" or "the format `json`".
std::string unstable_message(std::string_view what) {
  return std::string(what) + " is unstable: it needs -Z unstable-options (and KIV_TEST_UNSTABLE=1)";
}

// The bindings: each makes an Apply from the member it sets.

// A flag that sets its member to `Value`.
template <auto Member, auto Value = true>
std::optional<HarnessError> set(Settings& settings, const OptionSpec& /*spec*/,
                                std::string_view /*value*/) {
  settings.*Member = Value;
  return std::nullopt;
}

// A value kept as written.
template <auto Member>
std::optional<HarnessError> keep(Settings& settings, const OptionSpec& /*spec*/,
                                 std::string_view value) {
  // A copy is needed: the view points into the scanned occurrences, which are gone once
  // parse_command_line returns.
  settings.*Member = std::string(value);
  return std::nullopt;
}

// A value appended to the member's list.
template <auto Member>
std::optional<HarnessError> append(Settings& settings, const OptionSpec& /*spec*/,
                                   std::string_view value) {
  (settings.*Member).emplace_back(value);
  return std::nullopt;
}

// A number; with `Positive`, 0 is refused.
template <auto Member, std::uint64_t Maximum, bool Positive>
std::optional<HarnessError> number(Settings& settings, const OptionSpec& spec,
                                   std::string_view value) {
  const std::string what = "argument for " + dashed_name(spec) + " must ";
  const auto parsed = parse_unsigned(value, Maximum);
  if (const auto* error = std::get_if<NumberError>(&parsed)) {
    return HarnessError::usage(what + (Positive ? "be a number > 0" : "be a number") +
                               " (error: " + error->text + ")");
  }
  const std::uint64_t read = std::get<std::uint64_t>(parsed);
  // 0 parses as a valid number, so it needs a check of its own after parse_unsigned:
  // --test-threads=0 gives "argument for --test-threads must not be 0".
  if (Positive && read == 0) return HarnessError::usage(what + "not be 0");
  // Reached only when every check has passed, so a refused value leaves the member as it was.
  settings.*Member = read;
  return std::nullopt;
}

// The words are compared exactly, so `Always` is refused.
std::optional<HarnessError> color(Settings& settings, const OptionSpec& /*spec*/,
                                  std::string_view value) {
  if (value == "auto") {
    settings.color = ColorChoice::automatic;
  } else if (value == "always") {
    settings.color = ColorChoice::always;
  } else if (value == "never") {
    settings.color = ColorChoice::never;
  } else {
    return HarnessError::usage("argument for --color must be auto, always, or never (was " +
                               text::escaped(value) + ")");
  }
  return std::nullopt;
}

std::optional<HarnessError> format(Settings& settings, const OptionSpec& /*spec*/,
                                   std::string_view value) {
  if (value == "pretty") {
    settings.format = Format::pretty;
  } else if (value == "terse") {
    settings.format = Format::terse;
  } else if (value == "json" || value == "junit") {
    // Relies on -Z having been applied already, which is why `--format=json -Z unstable-options`
    // works in either order.
    if (!settings.unstable_options) {
      return HarnessError::usage(unstable_message("the format `" + std::string(value) + "`"));
    }
    settings.format = value == "json" ? Format::json : Format::junit;
  } else {
    return HarnessError::usage("argument for --format must be pretty, terse, json or junit (was " +
                               text::escaped(value) + ")");
  }
  return std::nullopt;
}

// -Z: parse_command_line applies it before every other option, since it
// decides which of them are accepted.
std::optional<HarnessError> unstable(Settings& settings, const OptionSpec& /*spec*/,
                                     std::string_view value) {
  if (value != "unstable-options") return HarnessError::usage("Unrecognized option to `Z`");
  settings.unstable_options = true;
  return std::nullopt;
}

// Help order is table order.
constexpr std::array option_table{
    OptionSpec{'\0', "include-ignored", "", "Run ignored and not ignored tests",
               set<&Settings::ignored, IgnoredCases::include>},
    OptionSpec{'\0', "ignored", "", "Run only ignored tests",
               set<&Settings::ignored, IgnoredCases::only>},
    OptionSpec{'\0', "force-run-in-process", "",
               "Run every test inside the test process, even when\n"
               "KIV_TEST_ISOLATION asks for processes",
               set<&Settings::force_run_in_process>, false, true},
    OptionSpec{'\0', "exclude-expected-failures", "", "Excludes tests marked as expected failures",
               set<&Settings::exclude_expected_failures>, false, true},
    OptionSpec{'\0', "test", "", "Run tests and not benchmarks", set<&Settings::test>},
    OptionSpec{'\0', "bench", "", "Run benchmarks instead of tests", set<&Settings::bench>},
    OptionSpec{'\0', "list", "", "List all tests and benchmarks", set<&Settings::list>},
    OptionSpec{'\0', "fail-fast", "", "Don't start new tests after the first failure",
               set<&Settings::fail_fast>, false, true},
    OptionSpec{'h', "help", "", "Display this message", set<&Settings::help>},
    OptionSpec{'\0', "logfile", "PATH", "Write logs to the specified file (deprecated)",
               keep<&Settings::logfile>},
    OptionSpec{'\0', "no-capture", "",
               "don't capture stdout/stderr of each task, allow printing directly",
               set<&Settings::no_capture>},
    OptionSpec{'\0', "nocapture", "", "", set<&Settings::no_capture>, false, false, false},
    OptionSpec{'\0', "test-threads", "n_threads",
               "Number of threads used for running tests in parallel",
               number<&Settings::test_threads, SIZE_MAX, true>},
    OptionSpec{'\0', "skip", "FILTER",
               "Skip tests whose names contain FILTER (this flag can be used multiple times)",
               append<&Settings::skips>, true},
    OptionSpec{'q', "quiet", "",
               "Display one character per test instead of one line. Alias to --format=terse",
               set<&Settings::format, Format::terse>, false, false, true, true},
    OptionSpec{'\0', "exact", "", "Exactly match filters rather than by substring",
               set<&Settings::exact>},
    OptionSpec{'\0', "color", "auto|always|never",
               "Configure coloring of output:\n"
               "  auto = colorize when output is captured and stdout is a terminal (default);\n"
               "  always = always colorize output;\n"
               "  never = never colorize output;",
               color},
    OptionSpec{'\0', "format", "pretty|terse|json|junit",
               "Configure formatting of output:\n"
               "  pretty = one line per test (default);\n"
               "  terse = one character per test;\n"
               "  json = one JSON object per event and line (unstable);\n"
               "  junit = one JUnit XML report (unstable)",
               format},
    OptionSpec{'\0', "show-output", "", "Show captured stdout of successful tests",
               set<&Settings::show_output>},
    OptionSpec{'Z', "", "unstable-options",
               "Enable the experimental options listed at the end;\n"
               "accepted only when KIV_TEST_UNSTABLE=1",
               unstable},
    OptionSpec{'\0', "report-time", "",
               "Show execution time of each test.\n"
               "Times are coloured against warning and critical thresholds, by default\n"
               "50,100 ms for unit tests and 500,1000 ms for integration and documentation\n"
               "tests; set KIV_TEST_TIME_UNIT, KIV_TEST_TIME_INTEGRATION or\n"
               "KIV_TEST_TIME_DOCTEST to WARN_MS,CRITICAL_MS to change them",
               set<&Settings::report_time>, false, true},
    OptionSpec{'\0', "ensure-time", "",
               "Treat excess of the test execution time limit as error.\n"
               "A test that runs longer than the critical threshold of its kind (see\n"
               "--report-time) fails; the times are shown as with --report-time",
               set<&Settings::ensure_time>, false, true},
    OptionSpec{'\0', "shuffle", "", "Run tests in random order", set<&Settings::shuffle>, false,
               true},
    OptionSpec{'\0', "shuffle-seed", "SEED",
               "Run tests in random order; seed the random number generator with SEED",
               number<&Settings::shuffle_seed, UINT64_MAX, false>, false, true},
};

// The pointer returned leads into option_table and serves as the option's identity: the rest of
// the parser compares addresses, not names.
constexpr const OptionSpec* find_long(std::string_view name) {
  for (const OptionSpec& spec : option_table) {
    // The spec of -Z has an empty long name, so without the first test `--=x`, whose name part is
    // empty, would be taken for it.
    if (!spec.long_name.empty() && spec.long_name == name) return &spec;
  }
  return nullptr;
}

constexpr const OptionSpec* find_short(char name) {
  for (const OptionSpec& spec : option_table) {
    // Most specs hold '\0' here, so a NUL character must not be looked up as if it were a name.
    if (spec.short_name != '\0' && spec.short_name == name) return &spec;
  }
  return nullptr;
}

// One use of an option. `spec` points into the static table and stays valid; `value` is a copy,
// empty for a flag.
struct Occurrence {
  const OptionSpec* spec;
  std::string value;
};

// Both lists keep the order of the command line, which decides between options that set the same
// member.
struct Scanned {
  std::vector<Occurrence> occurrences;
  std::vector<std::string> free;
};

// Checks only what can be told without settings: that each option is known, has a value exactly
// when it takes one, and is not given too often. Whether the value makes sense is left to the
// spec's apply.
std::variant<Scanned, HarnessError> scan(std::span<const std::string_view> args) {
  Scanned scanned;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the value of `spec` from `attached` or from the next argument.
    const auto take_value =
        [&](const OptionSpec& spec,
            std::optional<std::string_view> attached) -> std::optional<HarnessError> {
      // An attached value counts even when empty, so `--skip=` yields an empty text and does not
      // reach for the next argument.
      if (attached) {
        scanned.occurrences.push_back({&spec, std::string(*attached)});
      } else if (i + 1 < args.size()) {
        // Advancing `i` keeps the outer loop from reading the value again as an argument. The next
        // argument is taken whatever it looks like: `--skip --list` skips names that contain
        // "--list".
        scanned.occurrences.push_back({&spec, std::string(args[++i])});
      } else {
        return HarnessError::usage("Argument to option '" + display_name(spec) + "' missing");
      }
      return std::nullopt;
    };

    // Everything after `--` is a free word, dashes or not. A `--` that was consumed as an option's
    // value does not come here.
    if (arg == "--") {
      scanned.free.insert(scanned.free.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
      break;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      // Only the first '=' separates, so `--skip=a=b` has the value "a=b". Without one, find gives
      // npos and substr below takes the whole body as the name.
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      const OptionSpec* spec = find_long(name);
      if (spec == nullptr)
        return HarnessError::usage("Unrecognized option: '" + text::escaped(name, '\'') + "'");
      std::optional<std::string_view> attached;
      if (equals != std::string_view::npos) attached = body.substr(equals + 1);
      if (spec->value_name.empty()) {
        // A flag refuses any attached value, the empty one of `--list=` included.
        if (attached) {
          return HarnessError::usage("Option '" + display_name(*spec) +
                                     "' does not take an argument");
        }
        scanned.occurrences.push_back({spec, {}});
      } else if (auto error = take_value(*spec, attached)) {
        return *error;
      }
      continue;
    }
    // A lone `-` fails the size test and falls through to the free words.
    if (arg.size() > 1 && arg.front() == '-') {
      // A cluster of short options; a value-taking one takes the rest of the
      // cluster, or the next argument when it ends the cluster.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const OptionSpec* spec = find_short(arg[at]);
        if (spec == nullptr) {
          return HarnessError::usage("Unrecognized option: '" +
                                     text::escaped(std::string_view(&arg[at], 1), '\'') + "'");
        }
        if (spec->value_name.empty()) {
          scanned.occurrences.push_back({spec, {}});
          continue;
        }
        std::optional<std::string_view> attached;
        // Left unset when the option ends the cluster, which sends take_value to the next
        // argument. In `-qZunstable-options`, q is a flag and Z gets "unstable-options".
        if (at + 1 < arg.size()) attached = arg.substr(at + 1);
        if (auto error = take_value(*spec, attached)) return *error;
        // The rest of the cluster was the value, so no letters remain to be read as options.
        break;
      }
      continue;
    }
    scanned.free.emplace_back(arg);
  }

  // Counted by spec and not by spelling: `-q --quiet` is a duplicate, while `--no-capture
  // --nocapture` are two specs and pass. This comes after the loop, so an unknown option is
  // reported before a repeated one.
  for (const OptionSpec& spec : option_table) {
    if (spec.repeatable) continue;
    const auto count =
        std::count_if(scanned.occurrences.begin(), scanned.occurrences.end(),
                      [&](const Occurrence& occurrence) { return occurrence.spec == &spec; });
    if (count > 1) {
      return HarnessError::usage("Option '" + display_name(spec) + "' given more than once");
    }
  }
  return scanned;
}

}  // namespace

// The caller passes `unstable_mode`, which only decides whether -Z is let in; -Z must still be
// given for unstable options to be accepted.
std::variant<Settings, HarnessError> parse_command_line(std::span<const std::string_view> args,
                                                        bool unstable_mode) {
  // Looked up at compile time. These pointers are compared with the specs of the occurrences, so a
  // renamed table entry needs its name changed here too.
  static constexpr const OptionSpec* unstable_spec = find_short('Z');
  static constexpr const OptionSpec* help_spec = find_long("help");
  static constexpr const OptionSpec* ignored_spec = find_long("ignored");
  static constexpr const OptionSpec* include_ignored_spec = find_long("include-ignored");

  auto scanned = scan(args);
  if (auto* error = std::get_if<HarnessError>(&scanned)) return std::move(*error);
  Scanned& found = std::get<Scanned>(scanned);
  const auto present = [&](const OptionSpec* spec) {
    return std::any_of(found.occurrences.begin(), found.occurrences.end(),
                       [&](const Occurrence& occurrence) { return occurrence.spec == spec; });
  };

  Settings settings;
  // A pass of its own, so that -Z takes effect wherever it stands. It runs ahead of the help
  // check, so a -Z outside unstable mode is an error even beside --help.
  for (const Occurrence& occurrence : found.occurrences) {
    if (occurrence.spec != unstable_spec) continue;
    if (!unstable_mode) {
      return HarnessError::usage(
          "the option `-Z` is accepted only in unstable mode (KIV_TEST_UNSTABLE=1)");
    }
    if (auto error = unstable_spec->apply(settings, *unstable_spec, occurrence.value)) {
      return std::move(*error);
    }
  }
  // Returns before the other options are checked or applied, so `--help --test-threads=x` still
  // shows the help. Errors from scan have already been returned by now.
  if (present(help_spec)) {
    settings.help = true;
    return settings;
  }
  if (!settings.unstable_options) {
    // Walks the table and not the occurrences, so of several unstable options the message names
    // the one that stands first in the table.
    for (const OptionSpec& spec : option_table) {
      if (spec.unstable && present(&spec)) {
        return HarnessError::usage(unstable_message("the option `" + dashed_name(spec) + "`"));
      }
    }
  }
  // Both options write settings.ignored, so without this check the later one would silently win.
  if (present(ignored_spec) && present(include_ignored_spec)) {
    return HarnessError::usage(
        "the options --include-ignored and --ignored are mutually exclusive");
  }

  settings.filters = std::move(found.free);
  // The first pass applies the options marked applied_first, the second the others, each in
  // command line order. So `--format=pretty -q` sets terse first and pretty after it, and ends as
  // pretty.
  for (const bool first : {true, false}) {
    for (const Occurrence& occurrence : found.occurrences) {
      const OptionSpec& spec = *occurrence.spec;
      // -Z was applied above and is left out of both passes.
      if (&spec == unstable_spec || spec.applied_first != first) continue;
      if (auto error = spec.apply(settings, spec, occurrence.value)) return std::move(*error);
    }
  }
  return settings;
}

// Goes through the table twice: once to find the widest label, once to print each label padded to
// that width with its help beside it.
std::string help_text(std::string_view program) {
  const auto label_of = [](const OptionSpec& spec) {
    // Both starts have four characters, and so do the two separators below, so long names line up
    // whether or not there is a short one: "  -h, --help" above "      --list".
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
    // Unlisted options do not widen the column. The widest label is that of --format, 38
    // characters, so with the gap added below the help starts after 41.
    if (spec.listed) width = std::max(width, label_of(spec).size());
  }
  width += 3;

  std::string text = "Usage: " + text::escaped(program) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  std::vector<std::string> unstable_words;
  for (const OptionSpec& spec : option_table) {
    if (!spec.listed) continue;
    std::string label = label_of(spec);
    label.resize(width, ' ');
    text += label;
    std::string_view help = spec.help;
    // Each further line of a help text is indented by `width`, so it starts under the first. The
    // last line has no '\n' and is appended after the loop.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text.append(help.substr(0, end));
      text += '\n';
      text.append(width, ' ');
      help.remove_prefix(end + 1);
    }
    text.append(help);
    text += '\n';
    // Gathered here for the closing paragraph, so an option marked unstable in the table appears
    // there by itself. The comma is part of the word, which keeps it from being wrapped alone.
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
    // Added to the same list as the option names so that the end of the sentence wraps with them.
    unstable_words.emplace_back(word);
  }
  std::string line = "Unstable (need -Z unstable-options):";
  for (const std::string& word : unstable_words) {
    // Counts the space before the word. The opening text has 36 characters and
    // "--force-run-in-process," 23, which makes 60; "--exclude-expected-failures," would bring
    // that to 89, so it starts a new line, without a leading space.
    if (line.size() + 1 + word.size() > 80) {
      text += line + "\n";
      line.clear();
    } else {
      line += ' ';
    }
    line += word;
  }
  // The loop writes a line only when the next word does not fit, so the last one is still pending
  // here.
  text += line + "\n";
  return text;
}

}  // namespace kiv::harness::detail
