// Time per call of the parse entry, which builds its tree afresh each time.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "case_vectors.h"
#include "kiv/cli.h"

namespace {

void parse_one(benchmark::State& state, std::initializer_list<std::string_view> vector) {
  for (auto _ : state) {
    auto parsed = kiv::cli::Cli::parse_arguments(vector);
    benchmark::DoNotOptimize(parsed);
  }
}

// One iteration parses every vector of the cli_parse cases; the reported
// time is per parse.
void BM_ParseCaseVectors(benchmark::State& state) {
  for (auto _ : state) {
    for (const bench::Vector& vector : bench::kCaseVectors) {
      auto parsed = kiv::cli::Cli::parse_arguments(vector);
      benchmark::DoNotOptimize(parsed);
    }
  }
  state.SetItemsProcessed(state.iterations() *
                          static_cast<std::int64_t>(bench::kCaseVectors.size()));
}

void BM_CommandTree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(kiv::cli::Cli::command_tree());
}

}  // namespace

BENCHMARK_CAPTURE(parse_one, live_start_period,
                  {"kiv", "live", "start", "doyle", "--period", "60"});
BENCHMARK_CAPTURE(parse_one, poll_flags,
                  {"kiv", "poll", "myid", "listen", "--setup", "--live", "--psyche"});
BENCHMARK_CAPTURE(parse_one, hook_check, {"kiv", "hook-check"});
BENCHMARK(BM_ParseCaseVectors);
BENCHMARK(BM_CommandTree);

BENCHMARK_MAIN();
