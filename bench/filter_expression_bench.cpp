// How the filter expressions of --filter-expr grow: parsing an expression
// of N selectors, and selecting from N cases with a fixed expression. Both
// should grow linearly; the reported complexity is the fit over the sizes
// run.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <deque>
#include <string>
#include <variant>
#include <vector>

#include "kiv/harness/test_case.h"
#include "plan/filter_expression.h"

namespace {

using kiv::harness::detail::FilterExpression;

// "name(*x*y*) or tag(t1) or ... ": N selectors of every kind, one level.
void BM_ParseSelectors(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string text;
  const char* selectors[] = {"name(*x*y*)", "tag(t1)", "name(/a+b/)", "not kind(doc)"};
  for (std::size_t i = 0; i < count; ++i) {
    if (i > 0) text += i % 2 == 0 ? " or " : " and ";
    text += selectors[i % 4];
  }
  for (auto _ : state) {
    auto parsed = FilterExpression::parse(text);
    if (!std::holds_alternative<FilterExpression>(parsed)) state.SkipWithError("no parse");
    benchmark::DoNotOptimize(parsed);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(text.size()));
}

// N cases named suite::case_I, a third of them tagged, through one
// expression of each selector.
void BM_SelectCases(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::deque<std::string> names;
  std::vector<kiv::harness::TestCase> cases(count);
  for (std::size_t i = 0; i < count; ++i) {
    cases[i].name = names.emplace_back("suite::case_" + std::to_string(i));
    cases[i].source_path = "tests/suite_test.cpp";
    if (i % 3 == 0) cases[i].tags.add("db");
  }
  const auto parsed = FilterExpression::parse(
      "(name(suite::*_1*) or name(/_2[0-9]$/) or tag(db)) and not (kind(doc) or ignored()) "
      "and file(tests/*_test.cpp) and not exact(suite::case_7)");
  const auto& expression = std::get<FilterExpression>(parsed);
  for (auto _ : state) {
    std::size_t selected = 0;
    for (const auto& test : cases) selected += expression.matches(test) ? 1u : 0u;
    benchmark::DoNotOptimize(selected);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

}  // namespace

BENCHMARK(BM_ParseSelectors)->RangeMultiplier(4)->Range(16, 16384)->Complexity();
BENCHMARK(BM_SelectCases)->RangeMultiplier(4)->Range(16, 16384)->Complexity();

BENCHMARK_MAIN();
