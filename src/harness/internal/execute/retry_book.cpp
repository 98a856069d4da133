/*
 * Decides for each finished try whether it is kept or is the verdict. Kept results sit in failed_
 * by the case's address; waiting_ feeds the next round, while pending_ remembers the order of
 * first failures for give_up.
 */
#include "execute/retry_book.h"

#include "authoring/case_retries.h"

namespace kiv::harness::detail {

std::uint64_t RetryBook::tries_allowed(const TestCase& test) const {
  return detail::tries_allowed(test, run_retries_);
}

bool RetryBook::keep_for_retry(const TestCase& test, CaseResult& result) {
  const std::uint64_t allowed = tries_allowed(test);
  if (allowed <= 1) return false;
  std::vector<CaseResult>& failed = failed_[&test];
  // This try counts too: with 3 allowed, the first two failures are kept (0 + 1 and 1 + 1 are
  // below 3) and the third is final.
  if (result.verdict == Verdict::failed && !result.interrupted && failed.size() + 1 < allowed) {
    if (failed.empty()) pending_.push_back(&test);
    failed.push_back(std::move(result));
    waiting_.push_back(&test);
    return true;
  }
  result.tries_allowed = allowed;
  // `failed` refers into the map, so it is moved out before the erase. The case stays in pending_,
  // where give_up skips it.
  result.failed_tries = std::move(failed);
  failed_.erase(&test);
  return false;
}

std::vector<const TestCase*> RetryBook::take_round() {
  return std::exchange(waiting_, {});
}

std::vector<std::pair<const TestCase*, CaseResult>> RetryBook::give_up() {
  std::vector<std::pair<const TestCase*, CaseResult>> verdicts;
  waiting_.clear();
  for (const TestCase* test : std::exchange(pending_, {})) {
    const auto found = failed_.find(test);
    if (found == failed_.end()) continue;  // it has its verdict
    std::vector<CaseResult>& failed = found->second;
    // The newest kept try becomes the verdict, and the older ones go with it.
    CaseResult last = std::move(failed.back());
    failed.pop_back();
    last.tries_allowed = tries_allowed(*test);
    last.failed_tries = std::move(failed);
    failed_.erase(found);
    verdicts.emplace_back(test, std::move(last));
  }
  return verdicts;
}

void report_verdict(RunSession& session, const RetryBook& book, const TestCase& test,
                    CaseResult result) {
  if (book.may_retry(test)) session.started(test);
  session.finished(test, std::move(result));
}

}  // namespace kiv::harness::detail
