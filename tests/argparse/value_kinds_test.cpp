// A kind declared outside the parser, as one row, reaches matching, the
// tree's check of defaults, help, completion and the typed reads; and the
// reads of a Result that are programming defects.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/argparse.h"
#include "kiv/harness.h"

namespace {

using kiv::argparse::Arg;
using kiv::argparse::Command;
using kiv::argparse::Matches;
using kiv::argparse::ValueKind;
using kiv::argparse::ValueReading;
namespace kinds = kiv::argparse::kinds;

// Being constexpr lets a constant tree use this reading for its defaults while it compiles.
constexpr ValueReading read_even(std::string_view text) {
  // The U32 reading does the parsing and the range check, so its failures pass through with their
  // own message.
  ValueReading reading = kinds::U32.read(text);
  // ok() is tested first so that a failed reading keeps its problem. For "3" the number is 3 and 3
  // % 2 is 1, so the whole reading is replaced by one that holds only the new problem; for "x" the
  // U32 message stays.
  if (reading.ok() && reading.number % 2 != 0) reading = {.problem = "expected an even number"};
  return reading;
}

// The rows: an even number read as std::uint32_t, and a folder, completed as
// a file name and read as a path.
constexpr ValueKind kEven{.name = "Even", .read = read_even, .taken_as = &kinds::U32};
// The reading is the one Path uses, completes_paths makes completion offer files, and taken_as is
// what lets take_one ask for a std::filesystem::path although the kind has a name of its own.
constexpr ValueKind kFolder{
    .name = "Folder", .read = kinds::Path.read, .completes_paths = true, .taken_as = &kinds::Path};

// A constant tree: its default is read by the new row when it compiles.
constexpr std::array kArgs = {
    Arg("pairs").long_option().value_kind(kEven).default_value("2").help("How many pairs"),
    Arg("into").long_option().value_kind(kFolder),
};
constexpr Command kTool = Command("tool").args(kArgs);
static_assert(!kEven.read("3").ok() && kEven.read("4").number == 4);

// The first word of argv is the program name, so the options start at the second.
kiv::argparse::Result<Matches> parse(const std::vector<std::string_view>& argv) {
  return kiv::argparse::parse(kTool, argv);
}

struct Line {
  std::string_view name;
  std::vector<std::string_view> argv;
  std::optional<std::uint32_t> pairs;  // absent: the line fails
  std::string_view message;            // when it fails
};

// Objects at namespace scope in one file are initialized in the order of their definition, so the
// rows must stay above the registration that takes them. The rows cover both spellings of a value,
// "--pairs 4" and "--pairs=3", and the default of 2 when the option is missing.
const std::vector<Line> lines = {
    {"given", {"tool", "--pairs", "4"}, 4, ""},
    {"default", {"tool"}, 2, ""},
    {"odd",
     {"tool", "--pairs=3"},
     std::nullopt,
     "error: invalid value '3' for '--pairs <PAIRS>': expected an even number\n\n"
     "Usage: tool [OPTIONS]\n\n"
     "For more information, try '--help'.\n"},
    {"not_a_number",
     {"tool", "--pairs", "x"},
     std::nullopt,
     "error: invalid value 'x' for '--pairs <PAIRS>': expected a whole number from 0 to "
     "4294967295\n\nUsage: tool [OPTIONS]\n\nFor more information, try '--help'.\n"},
};

const kiv::harness::Registered matches_by_the_row =
    kiv::harness::table("value_kinds::a_new_row_matches", lines, [](const Line& line) {
      kiv::argparse::Result<Matches> result = parse(line.argv);
      if (!line.pairs) {
        // The test has to end here if the parse succeeded, because calling error() on a result
        // that holds matches stops the program.
        KIV_REQUIRE(!result);
        kiv::harness::check_eq(result.error().message(), line.message);
        return;
      }
      if (!result) kiv::harness::unexpected_error(result.error().message());
      // The argument is declared as Even but read as std::uint32_t, which works through the
      // taken_as of its row.
      kiv::harness::check_eq(result->take_one<std::uint32_t>("pairs"), line.pairs);
    });

const kiv::harness::Registered reads_as_the_taken_kind =
    kiv::harness::test("value_kinds::a_new_row_is_read_as_its_taken_kind", [] {
      const std::vector<std::string_view> argv = {"tool", "--into", "out"};
      kiv::argparse::Result<Matches> result = parse(argv);
      if (!result) kiv::harness::unexpected_error(result.error().message());
      kiv::harness::check_eq(result->take_one<std::filesystem::path>("into"),
                             std::optional<std::filesystem::path>("out"));
      // No --pairs is given, so the default is what would be read. The requested type must match
      // the taken kind exactly: U64 is refused for a kind taken as U32 even though 2 would fit.
      // The message gives the declared name, Even, and not U32.
      kiv::harness::check_death([&] { result->take_one<std::uint64_t>("pairs"); },
                                "id 'pairs'.*declared as Even, read as U64");
      kiv::harness::check_death([&] { result->take_all<std::string>("into"); },
                                "id 'into'.*declared as Folder, read as Text");
    });

const kiv::harness::Registered help_and_completion =
    kiv::harness::test("value_kinds::help_and_completion_read_the_row", [] {
      // The value names come from the ids, and the default is shown only for the option that has
      // one.
      kiv::harness::check_eq(kiv::argparse::help_text(kTool, "tool"),
                             "Usage: tool [OPTIONS]\n"
                             "\n"
                             "Options:\n"
                             "      --pairs <PAIRS>  How many pairs [default: 2]\n"
                             "      --into <INTO>\n"
                             "  -h, --help           Print help\n");
      for (const std::string_view option : {"--pairs", "--into"}) {
        KIV_CONTEXT(option);
        // The word being completed is at index 2, directly after the option, so completion is
        // asked for the option's value and not for another option name.
        const std::array<std::string_view, 3> words = {"tool", option, ""};
        const kiv::argparse::Completion completion = kiv::argparse::complete(kTool, words, 2);
        // The value is dereferenced on the next line, so the test must not go on without one.
        KIV_REQUIRE(completion.value.has_value());
        kiv::harness::check_eq(completion.value->path, option == "--into");
      }
    });

// Reading the alternative a result does not hold stops the program, from
// every form of the read.
const kiv::harness::Registered result_reads =
    kiv::harness::test("value_kinds::reading_what_a_result_does_not_hold_stops", [] {
      // The 3 is odd, so read_even refuses it and the result holds an error; the other line
      // succeeds through the default.
      const std::vector<std::string_view> bad = {"tool", "--pairs", "3"};
      const std::vector<std::string_view> good = {"tool"};
      // The text is used as a pattern, so the parentheses are escaped to stand for themselves.
      const std::string_view value_of_error =
          "argparse: wrong read of a parse result: value\\(\\) of a result that holds a "
          "ParseError";
      const std::string_view error_of_value =
          "argparse: wrong read of a parse result: error\\(\\) of a result that holds a value";
      kiv::harness::check_death([&] { static_cast<void>(parse(bad).value()); }, value_of_error);
      kiv::harness::check_death(
          [&] {
            // Here the result is a named constant read through the arrow, where the check above
            // calls value() on a temporary. Both must end with the same message, which speaks of
            // value() in either case.
            const kiv::argparse::Result<Matches> failed = parse(bad);
            static_cast<void>(failed->command());
          },
          value_of_error);
      kiv::harness::check_death([&] { static_cast<void>(parse(good).error()); }, error_of_value);
      kiv::harness::check_death(
          [&] {
            // This is the same pair of forms for error(): first on a temporary, then on a named
            // constant.
            const kiv::argparse::Result<Matches> parsed = parse(good);
            static_cast<void>(parsed.error().message());
          },
          error_of_value);
    });

}  // namespace
