/*
 * Turns a tally command line into a Request, and a Request into its one-line answer. A constant
 * command tree holds the grammar; parse runs the kiv parser over it and moves the matched values
 * into a Sum or a Count, or hands on the parser's error. answer works from the Request alone.
 */
#include "tally.h"

#include <array>
#include <limits>
#include <set>
#include <utility>

namespace tally {
namespace {

constexpr std::array kSumArgs = {
    kiv::argparse::Arg("numbers")
        .value_kind(kiv::argparse::kinds::U64)
        .action(kiv::argparse::Action::Append)
        .one_or_more()
        .required()
        .help("The numbers to add"),
};
// Unlike numbers, words is not required, so a bare `tally count` parses and its answer is 0.
constexpr std::array kCountArgs = {
    kiv::argparse::Arg("words")
        .action(kiv::argparse::Action::Append)
        .one_or_more()
        .help("The words"),
    kiv::argparse::Arg("unique")
        .long_option()
        .short_option('u')
        .value_kind(kiv::argparse::kinds::Flag)
        .help("Count each different word once"),
};
constexpr std::array kCommands = {
    kiv::argparse::Command("sum").about("Add numbers").args(kSumArgs),
    kiv::argparse::Command("count").about("Count words").args(kCountArgs),
};
constexpr kiv::argparse::Command kTally = kiv::argparse::Command("tally")
                                              .about("Adds numbers or counts words")
                                              .version("1.0")
                                              .subcommands(kCommands)
                                              .subcommand_required()
                                              .help_on_empty();

}  // namespace

kiv::argparse::Result<Request> parse(std::span<const std::string_view> argv) {
  kiv::argparse::Result<kiv::argparse::Matches> parsed = kiv::argparse::parse(kTally, argv);
  if (!parsed) return std::move(parsed).error();
  std::optional<kiv::argparse::Subcommand> command = parsed->take_subcommand();
  // The tree requires a subcommand, and sum requires numbers, so both optionals hold a value when
  // dereferenced; dropping either setting breaks that.
  if (command->name == "sum") {
    return Request{Sum{*command->matches.take_all<std::uint64_t>("numbers")}};
  }
  Count count;
  count.words = command->matches.take_all<std::string>("words").value_or(count.words);
  count.unique = command->matches.take_one<bool>("unique").value_or(false);
  return Request{std::move(count)};
}

std::string answer(const Request& request) {
  if (const Sum* sum = std::get_if<Sum>(&request)) {
    constexpr std::uint64_t most = std::numeric_limits<std::uint64_t>::max();
    std::uint64_t total = 0;
    for (const std::uint64_t number : sum->numbers) {
      // Compares with the room left, because total + number could wrap: with total at
      // 18446744073709551615 the room is 0, so a further 1 stops here.
      if (number > most - total) return "more than " + std::to_string(most);
      total += number;
    }
    return std::to_string(total);
  }
  const Count& count = std::get<Count>(request);
  if (!count.unique) return std::to_string(count.words.size());
  // The set keeps one copy of each exact spelling: a b a gives 2, while a A gives 2 as well.
  return std::to_string(std::set<std::string>(count.words.begin(), count.words.end()).size());
}

}  // namespace tally
