// The failed tries of cases that may run again (--retries, with_retries).
// A failed try that another try follows is kept here instead of being
// reported; once a round of the plan is over, the cases kept run again in
// a round of their own, on a fresh executor (fresh processes in the
// process modes). The try that decides a case's verdict carries the failed
// tries before it, and only that one is reported: the reports and the
// listeners hear of the case once.
//
// An interrupted try is final, and so is every kept try when the run
// stops (a signal, --fail-fast, an output error): each is reported as the
// case's failure.
#pragma once

#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kiv/harness/test_case.h"
#include "report/case_result.h"
#include "report/run_session.h"

namespace kiv::harness::detail {

class RetryBook {
 public:
  explicit RetryBook(std::uint64_t run_retries) : run_retries_(run_retries) {}

  std::uint64_t tries_allowed(const TestCase& test) const;
  // Whether `test` may have more than one try, so that its start is told
  // with its verdict, once it has one.
  bool may_retry(const TestCase& test) const { return tries_allowed(test) > 1; }

  // Keeps `result` when it is a failed try that another try follows;
  // otherwise gives it the tries before it, and it is the case's verdict.
  bool keep_for_retry(const TestCase& test, CaseResult& result);

  // The cases kept since the last call, in the order they failed: the
  // next round.
  std::vector<const TestCase*> take_round();

  // The run runs no more tries: the last kept try of each case without a
  // verdict (waiting for its round, or in a round that did not reach it),
  // as the case's verdict.
  std::vector<std::pair<const TestCase*, CaseResult>> give_up();

 private:
  std::uint64_t run_retries_;
  std::unordered_map<const TestCase*, std::vector<CaseResult>> failed_;
  std::vector<const TestCase*> waiting_;  // for the next round
  std::vector<const TestCase*> pending_;  // with kept tries, in the order they first failed
};

// Tells the session of a case's verdict: its start first where the book
// held it back.
void report_verdict(RunSession& session, const RetryBook& book, const TestCase& test,
                    CaseResult result);

}  // namespace kiv::harness::detail
