/*
 * Runs sample cases through execute_case and compares what the Execution holds: the failed flag,
 * the message, whether that message is a note, and the report. The cases pass, stop at a check,
 * throw or return a failure, and one table judges them with and without an expectation of failure.
 * A second test pins the layout of the report for the same cases, so changing a sample case can
 * break both tests.
 */
#include "execute/case_execution.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "kiv/harness/checks.h"

namespace {

constexpr kiv::harness::TestCase passes = kiv::harness::test("passes", [] {});
// The report test expects the failure at this case's own start_line, so the call to fail has to
// stay on the line where the case is made.
constexpr kiv::harness::TestCase fails =
    kiv::harness::test("fails", [] { kiv::harness::fail("out of memory"); });
constexpr kiv::harness::TestCase throws =
    kiv::harness::test("throws", [] { throw std::runtime_error("io"); });
// An int has no what(), so the expected message gives the type and says there is no text.
constexpr kiv::harness::TestCase throws_int = kiv::harness::test("throws_int", [] { throw 7; });
// The anonymous namespace is part of the expected message, so moving this type out of it changes
// the text.
struct PerchMissing : std::runtime_error {
  using std::runtime_error::runtime_error;
};
// Caught as a std::exception, reported by its own type.
constexpr kiv::harness::TestCase throws_derived =
    kiv::harness::test("throws_derived", [] { throw PerchMissing("no such perch"); });
constexpr kiv::harness::TestCase returns_failure =
    kiv::harness::test("returns_failure", [] { return kiv::harness::Outcome::failure("said no"); });

// An expectation turns the result round: passes.expect_failure() must come back failed with a
// note, while fails.expect_failure() must come back not failed and with an empty message.
struct Judgement {
  kiv::harness::TestCase test;
  bool failed;
  std::string message;
  bool message_is_note;
};

TEST(CaseExecution, JudgesOutcomesAndExpectedFailures) {
  const std::string missed = "the case passed, but it was expected to fail";
  const std::vector<Judgement> judgements{
      {passes, false, "", false},
      {fails, true, "out of memory", false},
      {throws, true, "the case threw std::runtime_error: \"io\"", false},
      {throws_derived, true,
       "the case threw (anonymous namespace)::PerchMissing: \"no such perch\"", false},
      {throws_int, true, "the case threw int (not a std::exception: no message)", false},
      {returns_failure, true, "said no", true},
      {passes.expect_failure(), true, missed, true},
      {passes.expect_failure_containing("memory"), true, missed, true},
      {fails.expect_failure(), false, "", false},
      {fails.expect_failure_containing("of mem"), false, "", false},
      {fails.expect_failure_containing("disk"), true,
       "the case failed as expected, but its message does not contain the expected text\n"
       "      message: `out of memory`\n"
       "expected text: `disk`",
       true},
      {returns_failure.expect_failure_containing("said"), false, "", false},
  };
  for (const Judgement& judgement : judgements) {
    const kiv::harness::detail::Execution execution =
        kiv::harness::detail::execute_case(judgement.test);
    // Several rows share a case name, so the trace adds the mode to tell a plain case from one
    // expected to fail.
    SCOPED_TRACE(std::string(judgement.test.name) + " expecting mode " +
                 std::to_string(static_cast<int>(judgement.test.expected_failure.mode)));
    EXPECT_EQ(execution.failed, judgement.failed);
    EXPECT_EQ(execution.message, judgement.message);
    EXPECT_EQ(execution.message_is_note, judgement.message_is_note);
  }
}

TEST(CaseExecution, ReportsNameTheCaseAndWhereItStopped) {
  const kiv::harness::detail::Execution stopped = kiv::harness::detail::execute_case(fails);
  // The prefix ends after the line number and its colon, because the column that follows depends
  // on the compiler.
  EXPECT_TRUE(stopped.report.starts_with("case 'fails' failed at " +
                                         std::string(fails.source_path) + ":" +
                                         std::to_string(fails.start_line) + ":"))
      << stopped.report;
  EXPECT_TRUE(stopped.report.ends_with(":\nout of memory\n")) << stopped.report;
  // An exception that is no check's failure has no place of its own.
  EXPECT_EQ(kiv::harness::detail::execute_case(throws).report,
            "case 'throws' failed by a thrown exception:\nthe case threw std::runtime_error: "
            "\"io\"\n");
  EXPECT_EQ(kiv::harness::detail::execute_case(returns_failure).report, "note: said no\n");
  // A case failing as expected keeps its report, shown with --show-output.
  EXPECT_EQ(kiv::harness::detail::execute_case(fails.expect_failure()).report, stopped.report);
  EXPECT_EQ(kiv::harness::detail::execute_case(passes).report, "");
}

}  // namespace
