#include "authoring/soft_failures.h"

#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <mutex>
#include <utility>

namespace kiv::harness::detail {
namespace {

thread_local SoftFailures* collecting = nullptr;

// What threads share; the one lock guards every collection's list too,
// since a case's own threads may record into it while it records itself.
// Failures are rare: one lock costs nothing.
struct Shared {
  std::mutex lock;
  bool run_active = false;
  pid_t run_process = 0;
  std::vector<SoftFailures*> running_cases;
  std::vector<std::string> stray;
  std::uint64_t stray_omitted = 0;
};

Shared& shared() {
  // Never destroyed: a thread a case left running may record at any time.
  static Shared* const instance = new Shared;
  return *instance;
}

std::string where_text(const SourceLocation& where) {
  return std::string(where.file) + ":" + std::to_string(where.line) + ":" +
         std::to_string(where.column);
}

// "a check failed at FILE:LINE:COL on a thread that runs no case, WHEN:",
// the message and its context.
std::string stray_report(const Failure& failure, const std::string& when) {
  std::string report = "a check failed at " + where_text(failure.where()) +
                       " on a thread that runs no case, " + when + ":\n" + failure.message() + "\n";
  if (!failure.context().empty()) report += failure.context() + "\n";
  return report;
}

// Keeps a failure no case could take for the run's report; called with
// the lock held.
void keep_stray(Shared& all, std::string report) {
  if (getpid() == all.run_process) {
    if (all.stray.size() < SoftFailures::kept_first) {
      all.stray.push_back(std::move(report));
    } else {
      ++all.stray_omitted;
    }
    return;
  }
  // A process of the process modes, between its cases: its standard error
  // is the only way out.
  const std::string line = "error: " + report;
  for (std::string_view rest = line; !rest.empty();) {
    const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
    if (written <= 0) break;
    rest.remove_prefix(static_cast<std::size_t>(written));
  }
}

// 2098066 as "2,098,066".
std::string grouped(std::uint64_t number) {
  std::string digits = std::to_string(number);
  for (std::size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

std::string SoftFailures::omitted_note(std::uint64_t omitted, std::string_view kept) {
  return "... and " + grouped(omitted) + " more failed check" + (omitted == 1 ? "" : "s") +
         ", counted but not kept (" + std::string(kept) + ")";
}

std::string SoftFailures::case_omitted_note(std::uint64_t omitted) {
  return omitted_note(omitted, "a case keeps its first " + std::to_string(kept_first) +
                                   " and its last " + std::to_string(kept_last));
}

SoftFailures::SoftFailures() : outer_(collecting), is_case_(false) {
  collecting = this;
  if (outer_ != nullptr) return;
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  is_case_ = all.run_active;
  if (is_case_) all.running_cases.push_back(this);
}

SoftFailures::~SoftFailures() {
  collecting = outer_;
  if (!is_case_) return;
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  std::erase(all.running_cases, this);
  // Recorded by another thread after the case took its list: too late for
  // the case, not too late for the run.
  const KeptFailures late = take_locked();
  for (const Failure& failure : late.first) {
    keep_stray(all, stray_report(failure, "as its case ended"));
  }
  if (late.omitted != 0) {
    if (getpid() == all.run_process) {
      all.stray_omitted += late.omitted;
    } else {
      keep_stray(all, omitted_note(late.omitted, "as their case ended") + "\n");
    }
  }
  for (const Failure& failure : late.last) {
    keep_stray(all, stray_report(failure, "as its case ended"));
  }
}

void SoftFailures::keep(Failure failure) {
  if (first_.size() < kept_first) {
    first_.push_back(std::move(failure));
  } else if (last_.size() < kept_last) {
    last_.push_back(std::move(failure));
  } else {
    // The oldest of the last ones becomes one between the first and the last.
    last_[next_last_] = std::move(failure);
    next_last_ = (next_last_ + 1) % kept_last;
    ++omitted_;
  }
}

bool SoftFailures::holds_failure_on_this_thread() {
  if (collecting == nullptr) return false;
  const std::lock_guard lock(shared().lock);
  for (const SoftFailures* at = collecting; at != nullptr; at = at->outer_) {
    if (!at->first_.empty()) return true;
  }
  return false;
}

KeptFailures SoftFailures::take_locked() {
  KeptFailures kept;
  kept.first = std::exchange(first_, {});
  kept.omitted = std::exchange(omitted_, 0);
  kept.last = std::exchange(last_, {});
  std::rotate(kept.last.begin(),
              kept.last.begin() + static_cast<std::ptrdiff_t>(std::exchange(next_last_, 0)),
              kept.last.end());
  return kept;
}

KeptFailures SoftFailures::take() {
  const std::lock_guard lock(shared().lock);
  return take_locked();
}

bool SoftFailures::record(Failure& failure) {
  if (collecting == nullptr) return record_elsewhere(failure);
  const std::lock_guard lock(shared().lock);
  collecting->keep(std::move(failure));
  return true;
}

bool SoftFailures::record_elsewhere(const Failure& failure) {
  if (collecting != nullptr) return false;
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  if (!all.run_active) return false;
  if (all.running_cases.size() == 1) {
    all.running_cases.front()->keep(Failure(
        failure.message() + "\n(on a thread that runs no case, while this case was running)",
        failure.where()));
    return true;
  }
  const std::size_t running = all.running_cases.size();
  std::string report = stray_report(
      failure, running == 0 ? std::string("while no case was running")
                            : "while " + std::to_string(running) + " cases were running");
  keep_stray(all, std::move(report));
  return true;
}

SoftFailures::RunScope::RunScope() {
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  all.run_active = true;
  all.run_process = getpid();
}

SoftFailures::RunScope::~RunScope() {
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  all.run_active = false;
}

std::vector<std::string> SoftFailures::take_stray() {
  Shared& all = shared();
  const std::lock_guard lock(all.lock);
  std::vector<std::string> reports = std::exchange(all.stray, {});
  if (const std::uint64_t omitted = std::exchange(all.stray_omitted, 0); omitted != 0) {
    reports.push_back(omitted_note(omitted, "the run keeps the first " +
                                                std::to_string(kept_first) +
                                                " on threads that run no case") +
                      "\n");
  }
  return reports;
}

}  // namespace kiv::harness::detail
