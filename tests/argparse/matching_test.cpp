// Command lines the test grammar accepts, and what their matches hold.
#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/argparse/parser.h"
#include "kiv/harness.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::Matches;
namespace kinds = kiv::argparse::kinds;

void append_value(std::string& out, const std::string& v) {
  out += '"' + v + '"';
}
void append_value(std::string& out, const std::filesystem::path& v) {
  out += '"' + v.native() + '"';
}
void append_value(std::string& out, std::uint64_t v) {
  out += std::to_string(v);
}
void append_value(std::string& out, std::uint32_t v) {
  out += std::to_string(v);
}
void append_value(std::string& out, bool v) {
  out += v ? "true" : "false";
}

template <class T>
void append_values(std::string& out, Matches& matches, std::string_view id) {
  const bool given = matches.given(id);
  const std::optional<std::vector<T>> values = matches.take_all<T>(id);
  if (!values) return;
  out += ' ';
  out += id;
  out += '=';
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (i != 0) out += ',';
    append_value(out, static_cast<T>((*values)[i]));
  }
  if (!given) out += "(d)";
}

// "tool{} put{key="k" mode="fast"(d) ...}": every level, every argument that
// holds values, read by its declared type; "(d)" marks values not given.
std::string describe(Matches& matches) {
  std::string out(matches.command().name());
  out += '{';
  for (const kiv::argparse::Arg& arg : matches.command().arg_list()) {
    const kiv::argparse::ValueKind& kind = kiv::argparse::taken_kind(arg.kind());
    if (&kind == &kinds::U64) {
      append_values<std::uint64_t>(out, matches, arg.id());
    } else if (&kind == &kinds::U32) {
      append_values<std::uint32_t>(out, matches, arg.id());
    } else if (&kind == &kinds::Path) {
      append_values<std::filesystem::path>(out, matches, arg.id());
    } else if (&kind == &kinds::Flag) {
      append_values<bool>(out, matches, arg.id());
    } else {
      append_values<std::string>(out, matches, arg.id());
    }
  }
  out += " }";
  if (std::optional<kiv::argparse::Subcommand> sub = matches.take_subcommand()) {
    out += ' ';
    out += describe(sub->matches);
  }
  return out;
}

std::string parse_and_describe(std::vector<std::string_view> argv) {
  kiv::argparse::Result<Matches> result = kiv::argparse::parse(test_grammar::kTool, argv);
  if (!result)
    return std::string(kind_name(result.error().kind())) + ": " + result.error().message();
  return describe(*result);
}

struct Accepted {
  std::string_view name;
  std::vector<std::string_view> argv;
  std::string expected;
};

const std::string put_defaults = R"( count=3(d) verbose=false(d) quiet=false(d) })";

const std::vector<Accepted> accepted = {
    // positionals in order, defaults filling the rest
    {"positional_and_defaults",
     {"tool", "put", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d))" + put_defaults},
    {"two_positionals",
     {"tool", "put", "k", "slow"},
     R"(tool{ } put{ key="k" mode="slow")" + put_defaults},
    // --name value and --name=value; options before, between, after positionals
    {"option_before_positionals",
     {"tool", "put", "--count", "5", "k", "slow"},
     R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
    {"option_with_equals_between_positionals",
     {"tool", "put", "k", "--count=5", "slow"},
     R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
    {"option_after_positionals",
     {"tool", "put", "k", "slow", "--count", "5"},
     R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
    // short options: following, attached, attached after '=', empty after '='
    {"short_option_value_following",
     {"tool", "put", "-m", "hi", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
    {"short_option_value_attached",
     {"tool", "put", "-mhi", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
    {"short_option_value_after_equals",
     {"tool", "put", "-m=hi", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
    {"short_option_empty_after_equals",
     {"tool", "put", "-m=", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="" verbose=false(d) quiet=false(d) })"},
    // a cluster of flags ending in an option that takes the next element
    {"flag_cluster_ending_in_an_option",
     {"tool", "put", "-vm", "note", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="note" verbose=true quiet=false(d) })"},
    // a value that begins with '-' can be attached; "-" alone is a value
    {"hyphen_values",
     {"tool", "put", "--message=-x", "k", "-"},
     R"(tool{ } put{ key="k" mode="-" count=3(d) message="-x" verbose=false(d) quiet=false(d) })"},
    {"empty_option_value",
     {"tool", "put", "k", "--message", ""},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="" verbose=false(d) quiet=false(d) })"},
    // after "--" every element is a positional value
    {"after_double_dash",
     {"tool", "put", "--", "-k", "--count"},
     R"(tool{ } put{ key="-k" mode="--count")" + put_defaults},
    // the hidden alias is recorded under the command's own name
    {"hidden_alias",
     {"tool", "store", "k"},
     R"(tool{ } put{ key="k" mode="fast"(d))" + put_defaults},
    // appended values in command-line order
    {"appended_values",
     {"tool", "put", "--tag", "a", "k", "--tag=b"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) verbose=false(d) quiet=false(d) tag="a","b" })"},
    // the largest numbers; a path keeps bytes that are not UTF-8
    {"largest_numbers",
     {"tool", "put", "k", "--count", "18446744073709551615", "--limit", "4294967295"},
     R"(tool{ } put{ key="k" mode="fast"(d) count=18446744073709551615 limit=4294967295 verbose=false(d) quiet=false(d) })"},
    {"path_keeps_bytes",
     {"tool", "put", "k", "--from-file", "dir/\xff.txt"},
     "tool{ } put{ key=\"k\" mode=\"fast\"(d) count=3(d) verbose=false(d) quiet=false(d) "
     "file=\"dir/\xff.txt\" }"},
    {"utf8_text",
     {"tool", "put", "caf\xc3\xa9 \xe2\x86\x92"},
     "tool{ } put{ key=\"caf\xc3\xa9 \xe2\x86\x92\" mode=\"fast\"(d)" + put_defaults},
    // a trailing list: after its first word, hyphen words and "--" are words
    {"trailing_list_takes_hyphen_words",
     {"tool", "say", "bob", "hello", "--loud", "-x", "--", "-h"},
     R"(tool{ } say{ speaker="bob" loud=false(d) words="hello","--loud","-x","--","-h" })"},
    {"option_before_trailing_list",
     {"tool", "say", "--loud", "bob", "hi"},
     R"(tool{ } say{ speaker="bob" loud=true words="hi" })"},
    {"trailing_list_empty",
     {"tool", "say", "bob"},
     R"(tool{ } say{ speaker="bob" loud=false(d) })"},
    // a many-valued positional that is not trailing lets options in between
    {"many_valued_positional",
     {"tool", "cat", "a", "b", "-n", "c"},
     R"(tool{ } cat{ files="a","b","c" number=true })"},
    // nested subcommands, by name and by alias
    {"nested_subcommand",
     {"tool", "job", "start", "7", "--period", "60"},
     R"(tool{ } job{ dry_run=false(d) } start{ id="7" period=60 fast=false(d) })"},
    {"nested_alias",
     {"tool", "job", "--dry-run", "halt"},
     R"(tool{ } job{ dry_run=true } stop{ })"},
    // a hidden command parses like any other; a required option
    {"hidden_command", {"tool", "secret"}, R"(tool{ } secret{ })"},
    {"required_option", {"tool", "need", "--name", "x"}, R"(tool{ } need{ name="x" level=1(d) })"},
    // the program name is not matched, whatever its path
    {"program_path_not_matched", {"/usr/local/bin/other", "secret"}, R"(tool{ } secret{ })"},
};

const kiv::harness::Registered accepted_command_lines =
    kiv::harness::table("matching::accepted", accepted, [](const Accepted& c) {
      KIV_CONTEXT(c.argv);
      kiv::harness::check_eq(parse_and_describe(c.argv), c.expected);
    });

const kiv::harness::Registered program_name =
    kiv::harness::test("matching::program_name_is_the_last_path_component", [] {
      using test_grammar::kTool;
      const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
          {{"tool"}, "tool"},
          {{"/usr/local/bin/mytool", "x"}, "mytool"},
          {{"./build/mytool"}, "mytool"},
          {{}, "tool"},        // an empty vector shows the root's own name
          {{""}, "tool"},      // so do an empty program name
          {{"dir/"}, "tool"},  // and a path that ends in a separator
      };
      for (const auto& [argv, expected] : cases) {
        KIV_CONTEXT(argv);
        kiv::harness::check_eq(kiv::argparse::program_name(kTool, argv), expected);
      }

      const std::vector<std::string_view> argv = {"/opt/x/mytool", "job", "start"};
      kiv::argparse::Result<Matches> result = kiv::argparse::parse(kTool, argv);
      KIV_REQUIRE(!result);
      kiv::harness::check_contains(result.error().message(),
                                   "\n\nUsage: mytool job start [OPTIONS] <ID>\n");
    });

const kiv::harness::Registered empty_vector =
    kiv::harness::test("matching::empty_vector_is_like_program_name_alone", [] {
      for (const std::vector<std::string_view>& argv :
           {std::vector<std::string_view>{}, std::vector<std::string_view>{"tool"}}) {
        KIV_CONTEXT(argv);
        kiv::argparse::Result<Matches> result = kiv::argparse::parse(test_grammar::kTool, argv);
        KIV_REQUIRE(!result);
        kiv::harness::check_eq(result.error().kind(),
                               kiv::argparse::ParseErrorKind::HelpOnEmptyCommandLine);
        kiv::harness::check_eq(result.error().message(),
                               kiv::argparse::help_text(test_grammar::kTool, "tool"));
      }
    });

// A long line: a many-valued positional split by a many-valued option and a
// flag keeps every word, in order, on each side.
const kiv::harness::Registered long_lists =
    kiv::harness::test("matching::long_lists_keep_every_word_in_order", [] {
      constexpr std::size_t kHalf = 50'000;
      std::vector<std::string> files;
      std::vector<std::string> also;
      for (std::size_t i = 0; i < kHalf; ++i) {
        files.push_back("f" + std::to_string(i));
        also.push_back("a" + std::to_string(i));
      }
      std::vector<std::string_view> argv = {"tool", "cat"};
      argv.insert(argv.end(), files.begin(), files.end() - 1);
      argv.push_back("--also");
      argv.insert(argv.end(), also.begin(), also.end());
      argv.push_back("-n");
      argv.push_back(files.back());

      kiv::argparse::Result<Matches> result = kiv::argparse::parse(test_grammar::kTool, argv);
      if (!result) kiv::harness::unexpected_error(result.error().message());
      std::optional<kiv::argparse::Subcommand> cat = result->take_subcommand();
      KIV_REQUIRE(cat);
      const std::optional<std::vector<std::filesystem::path>> taken_files =
          cat->matches.take_all<std::filesystem::path>("files");
      const std::vector<std::filesystem::path>& taken = kiv::harness::require_some(taken_files);
      KIV_CHECK(std::equal(taken.begin(), taken.end(), files.begin(), files.end()));
      kiv::harness::check_eq(cat->matches.take_all<std::string>("also"), also);
      kiv::harness::check_eq(cat->matches.take_one<bool>("number"), true);
    });

// Parses share nothing mutable: many at once on several threads agree with
// one parse alone.
const kiv::harness::Registered concurrent_parses =
    kiv::harness::test("matching::concurrent_parses_need_no_lock", [] {
      const std::vector<std::string_view> argv = {"tool", "job", "start", "7", "--period", "60"};
      const std::string expected = parse_and_describe(argv);
      std::vector<std::string> mismatches(4);
      std::vector<std::thread> threads;
      for (std::string& mismatch : mismatches) {
        threads.emplace_back([&mismatch, &argv, &expected] {
          for (int i = 0; i < 200 && mismatch.empty(); ++i) {
            std::string now = parse_and_describe(argv);
            if (now != expected) mismatch = now;
          }
        });
      }
      for (std::thread& t : threads) t.join();
      for (const std::string& mismatch : mismatches) kiv::harness::check_eq(mismatch, "");
    });

}  // namespace
