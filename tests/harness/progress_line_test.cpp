/*
 * Checks the pieces behind the live status line and the list of slowest tests: the estimate of the
 * time left, the text of the line, the cutting of text to a terminal's width, and the ranking of
 * cases by time. Durations and time points are fixed values passed in, so no result depends on how
 * fast the tests run.
 */
#include "report/progress_line.h"

#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness/test_case.h"
#include "report/display_columns.h"
#include "report/output.h"
#include "report/sink.h"
#include "report/slowest_cases.h"
#include "report/time_left.h"

namespace {

using namespace std::chrono_literals;
using kiv::harness::detail::RecordedDurations;
using kiv::harness::detail::TimeLeft;

// A case reported as finished to the estimator. An empty time stands for an ignored case, which
// adds nothing to the measured pace, unlike a time of zero.
struct Finished {
  std::string_view name;
  std::optional<std::chrono::nanoseconds> time;
};

// One situation and the estimate it should give. `running` is time that unfinished cases have
// already spent, and an empty `left` means that no estimate can be made yet.
struct EstimateCase {
  std::string what;
  std::vector<std::string_view> names;
  std::optional<RecordedDurations> recorded;
  std::vector<Finished> finished;
  std::chrono::nanoseconds elapsed;
  std::chrono::nanoseconds running;
  std::optional<std::chrono::nanoseconds> left;
};

// The pace is finished work over elapsed time. With two at a time, 4s of work took 2s, so the four
// cases left, at 1s on average, need 4s / 2 = 2s. A recorded duration replaces the average: c and
// d at 10s and 2s, less 4s already run, leave 8s.
TEST(TimeLeft, SpreadsTheWorkLeftOverThePaceSoFar) {
  const std::vector<std::string_view> four{"a", "b", "c", "d"};
  const std::vector<EstimateCase> cases{
      {"nothing finished yet", four, std::nullopt, {}, 1s, 1s, std::nullopt},
      {"one at a time", four, std::nullopt, {{"a", 1s}, {"b", 1s}}, 2s, 0s, 2s},
      {"two at a time",
       {"a", "b", "c", "d", "e", "f", "g", "h"},
       std::nullopt,
       {{"a", 1s}, {"b", 1s}, {"c", 1s}, {"d", 1s}},
       2s,
       0s,
       2s},
      {"what the running cases have run is done",
       four,
       std::nullopt,
       {{"a", 1s}, {"b", 1s}},
       2s,
       500ms,
       1500ms},
      {"recorded durations of the cases left",
       four,
       RecordedDurations{{"c", 10s}, {"d", 2s}},
       {{"a", 1s}, {"b", 1s}},
       2s,
       4s,
       8s},
      {"a record of a finished case no longer counts",
       four,
       RecordedDurations{{"a", 30s}, {"c", 10s}},
       {{"a", 1s}, {"b", 1s}},
       2s,
       0s,
       11s},
      {"cases too quick to time go by the rate",
       four,
       std::nullopt,
       {{"a", 0s}, {"b", 0s}},
       2s,
       0s,
       2s},
      {"ignored cases have no time",
       four,
       std::nullopt,
       {{"a", std::nullopt}},
       1s,
       0s,
       std::nullopt},
      {"all finished", {"a"}, std::nullopt, {{"a", 1s}}, 1s, 0s, 0s},
  };
  for (const EstimateCase& c : cases) {
    TimeLeft left(c.names, c.recorded ? &*c.recorded : nullptr);
    for (const Finished& done : c.finished) left.finished(done.name, done.time);
    const auto estimate = left.estimate(c.elapsed, c.running);
    // Stops the test on a mismatch, so that the estimate below is dereferenced only when it has a
    // value.
    ASSERT_EQ(estimate.has_value(), c.left.has_value()) << c.what;
    if (c.left) {
      EXPECT_NEAR(std::chrono::duration<double>(*estimate).count(),
                  std::chrono::duration<double>(*c.left).count(), 1e-6)
          << c.what;
    }
  }
}

TEST(ProgressLine, NamesTheRunningCasesLongestRunningFirstAndEscaped) {
  using kiv::harness::detail::ProgressState;
  // A fixed point instead of the real clock, so that the ages computed from it are exact.
  const auto now = std::chrono::steady_clock::time_point{} + 100s;
  ProgressState state;
  state.done = 12;
  state.total = 300;
  state.failed = 1;
  state.elapsed = 5200ms;
  state.left = 42s;
  state.running = {{"short", now - 200ms}, {"bell\a", now - 3100ms}, {"mid", now - 1s}};
  EXPECT_EQ(kiv::harness::detail::progress_text(state, now, 1000),
            "12/300 done, 1 failed, 5.2s elapsed, about 42s left; running: bell\\u{7} (3.1s), "
            "mid (1.0s), short (0.2s)");
  // Parts with nothing to say disappear: no failures, no estimate and no running cases leave just
  // the count and the time. 185s is 3 * 60 + 5, shown as 3m05s with the seconds padded to two
  // digits.
  state.running.clear();
  state.failed = 0;
  state.left.reset();
  state.elapsed = 185s;
  EXPECT_EQ(kiv::harness::detail::progress_text(state, now, 1000), "12/300 done, 3m05s elapsed");
}

TEST(ProgressLine, NamesAtMostSixteenAndCountsTheRest) {
  const auto now = std::chrono::steady_clock::time_point{} + 100s;
  kiv::harness::detail::ProgressState state;
  std::vector<std::string> names;
  // The padding to two digits makes the order by name the order by number; without it c10 would
  // sort before c2.
  for (int i = 0; i < 20; ++i) names.push_back((i < 10 ? "c0" : "c") + std::to_string(i));
  for (const std::string& name : names) state.running.push_back({name, now});
  const std::string line = kiv::harness::detail::progress_text(state, now, 10000);
  // Equal starts go by name.
  EXPECT_NE(line.find("running: c00 (0.0s), c01"), std::string::npos) << line;
  // c15 is the sixteenth name, counted from c00, which leaves 20 - 16 = 4.
  EXPECT_NE(line.find(", c15 (0.0s), 4 more"), std::string::npos) << line;
  EXPECT_EQ(line.find("c16"), std::string::npos) << line;
}

TEST(DisplayColumns, CutsBetweenWholeCharactersByWidth) {
  using kiv::harness::detail::cut_to_columns;
  using kiv::harness::detail::display_columns;
  // Each wide character is three bytes but two columns, so the widths add up to 2 + 2 + 2 = 6. A
  // cut at 5 falls inside the last one and gives up that column, and a cut at 3 keeps just "ab".
  const std::string_view wide = "ab\xE4\xB8\xAD\xE6\x96\x87";  // ab and two wide characters
  EXPECT_EQ(display_columns(wide), 6u);
  EXPECT_EQ(cut_to_columns(wide, 5), "ab\xE4\xB8\xAD");
  EXPECT_EQ(cut_to_columns(wide, 4), "ab\xE4\xB8\xAD");
  EXPECT_EQ(cut_to_columns(wide, 3), "ab");
  EXPECT_EQ(cut_to_columns(wide, 0), "");
  // The combining mark has no width of its own. A cut at one column must still keep it, or the e
  // would lose its accent.
  const std::string_view accented = "e\xCC\x81x";  // e, a combining acute, x
  EXPECT_EQ(display_columns(accented), 2u);
  EXPECT_EQ(cut_to_columns(accented, 1), "e\xCC\x81");
}

// With room for three, e at 9ms leads, and b and d tie at 5ms and keep the order in which they
// were noted. The 1ms of a is too short for the list, and c, which has no time, does not appear.
// The line break in the last name is written as an escape.
TEST(SlowestCases, KeepsTheSlowestInOrderOfTimeThenOfResult) {
  using kiv::harness::TestCase;
  using kiv::harness::detail::CaseResult;
  const std::vector<TestCase> tests{kiv::harness::test("a", [] {}), kiv::harness::test("b", [] {}),
                                    kiv::harness::test("c", [] {}), kiv::harness::test("d", [] {}),
                                    kiv::harness::test("e\n", [] {})};
  const std::vector<std::optional<std::chrono::nanoseconds>> times{1ms, 5ms, std::nullopt, 5ms,
                                                                   9ms};
  kiv::harness::detail::SlowestCases slowest(3);
  for (std::size_t i = 0; i < tests.size(); ++i) {
    CaseResult result;
    result.time = times[i];
    slowest.note(tests[i], result);
  }
  kiv::harness::detail::StringSink sink;
  kiv::harness::detail::Output out(sink, false);
  slowest.write(out);
  out.flush();
  EXPECT_EQ(sink.text, "slowest 3 tests:\n    0.009s  e\\n\n    0.005s  b\n    0.005s  d\n\n");
}

}  // namespace
