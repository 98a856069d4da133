// Compiled by CTest only, once per BROKEN_CASE: every case but 0 breaks one
// invariant of the tree, which must stop the compilation.
#include <array>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"

using kiv::argparse::Arg;
using kiv::argparse::Command;
namespace kinds = kiv::argparse::kinds;

// A kind of the program's own, one row: an even number.
constexpr kiv::argparse::ValueReading read_even(std::string_view text) {
  kiv::argparse::ValueReading reading = kinds::U32.read(text);
  if (reading.ok() && reading.number % 2 != 0) reading = {.problem = "odd"};
  return reading;
}
constexpr kiv::argparse::ValueKind kEven{
    .name = "Even", .read = read_even, .taken_as = &kinds::U32};

#if BROKEN_CASE == 0
constexpr std::array kArgs = {Arg("id"), Arg("name_x").long_option(),
                              Arg("pairs").long_option().value_kind(kEven).default_value("4")};
#elif BROKEN_CASE == 1  // duplicate id
constexpr std::array kArgs = {Arg("id"), Arg("id").long_option()};
#elif BROKEN_CASE == 2  // a long name given twice, once derived from the id
constexpr std::array kArgs = {Arg("id"), Arg("name_x").long_option(),
                              Arg("y").long_option("name-x")};
#elif BROKEN_CASE == 3  // a required positional after an optional one
constexpr std::array kArgs = {Arg("id"), Arg("first"), Arg("second").required()};
#elif BROKEN_CASE == 4  // a conflict with an argument the command does not declare
constexpr std::array kArgs = {Arg("id"), Arg("name_x").long_option().conflicts_with("nothing")};
#elif BROKEN_CASE == 5  // a default that is not a value of its type
constexpr std::array kArgs = {Arg("id").value_kind(kinds::U64).default_value("ten")};
#elif BROKEN_CASE == 6  // the built-in help flag's letter
constexpr std::array kArgs = {Arg("id"), Arg("hold").short_option('h')};
#elif BROKEN_CASE == 7  // a positional after a trailing list
constexpr std::array kArgs = {Arg("id").trailing(), Arg("more")};
#elif BROKEN_CASE == 9  // a default that the program's own kind does not read
constexpr std::array kArgs = {Arg("id").value_kind(kEven).default_value("3")};
#else
constexpr std::array kArgs = {Arg("id")};
#endif

constexpr Command kLeaf = Command("leaf").args(kArgs);
#if BROKEN_CASE == 8  // a subcommand alias equal to a sibling's name
constexpr std::array kSubs = {kLeaf, Command("other").alias("leaf")};
#else
constexpr std::array kSubs = {kLeaf, Command("other").alias("o")};
#endif
constexpr Command kRoot = Command("root").subcommands(kSubs);

int main() {
  return static_cast<int>(kRoot.subcommand_list().size()) - 2;
}
