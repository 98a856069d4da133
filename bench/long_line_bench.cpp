// How parsing time grows with the length of the command line: a list of N
// words, and one unknown word of N bytes (which the parser answers with
// similar names). Both should grow linearly; the reported complexity is the
// fit over the sizes run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli.h"

namespace {

// "kiv new-alarm me 5m w1 w2 ... wN": a trailing list of N words.
void BM_NewAlarmWords(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::vector<std::string> words;
  words.reserve(count);
  for (std::size_t i = 1; i <= count; ++i) words.push_back("w" + std::to_string(i));
  std::vector<std::string_view> argv = {"kiv", "new-alarm", "me", "5m"};
  argv.insert(argv.end(), words.begin(), words.end());
  for (auto _ : state) {
    auto parsed = kiv::cli::Cli::parse_arguments(argv);
    if (!parsed) state.SkipWithError("the word list did not parse");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// "kiv xxx...x" and "kiv list --xxx...x": an unknown subcommand and an
// unknown long option of N bytes, both failing with a search for similar names.
void BM_UnknownLongWord(benchmark::State& state) {
  const auto length = static_cast<std::size_t>(state.range(0));
  const std::string word(length, 'x');
  const std::string option = "--" + word;
  const std::vector<std::string_view> subcommand = {"kiv", word};
  const std::vector<std::string_view> long_option = {"kiv", "list", option};
  for (auto _ : state) {
    auto first = kiv::cli::Cli::parse_arguments(subcommand);
    auto second = kiv::cli::Cli::parse_arguments(long_option);
    if (first || second) state.SkipWithError("an unknown word parsed");
    benchmark::DoNotOptimize(first);
    benchmark::DoNotOptimize(second);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * 2 * state.range(0));
}

}  // namespace

BENCHMARK(BM_NewAlarmWords)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);
BENCHMARK(BM_UnknownLongWord)
    ->Arg(10)
    ->Arg(1'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMicrosecond)
    ->Complexity(benchmark::oN);

BENCHMARK_MAIN();
