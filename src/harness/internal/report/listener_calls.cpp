#include "report/listener_calls.h"

#include <utility>

#include "kiv/harness/exception_checks.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

class ListenerEvents final : public Reporter {
 public:
  explicit ListenerEvents(ListenerCalls& calls) : calls_(calls) {}

  void run_started(std::size_t case_count) override { calls_.run_started(case_count); }
  void case_started(const TestCase& test) override { calls_.case_started(test); }
  void case_finished(const TestCase& test, const CaseResult& result) override {
    calls_.case_finished(test, result);
  }
  void case_running_long(const TestCase& /*test*/, std::chrono::seconds /*running_for*/) override {}
  void run_finished(const RunSummary& /*summary*/) override {}
  void pass_started(std::size_t pass, std::size_t /*passes*/) override {
    calls_.pass_started(pass);
  }

 private:
  ListenerCalls& calls_;
};

CaseVerdict public_verdict(Verdict verdict) {
  switch (verdict) {
    case Verdict::passed:
      return CaseVerdict::passed;
    case Verdict::failed:
      return CaseVerdict::failed;
    case Verdict::failed_time_limit:
      return CaseVerdict::failed_time_limit;
    case Verdict::ignored:
      return CaseVerdict::ignored;
  }
  return CaseVerdict::failed;
}

CaseEnding public_ending(EarlyEnd how) {
  switch (how) {
    case EarlyEnd::none:
      return CaseEnding::by_its_body;
    case EarlyEnd::crash:
      return CaseEnding::crashed;
    case EarlyEnd::exit:
      return CaseEnding::exited;
    case EarlyEnd::timeout:
      return CaseEnding::timed_out;
    case EarlyEnd::stopped:
      return CaseEnding::stopped;
    case EarlyEnd::harness:
      return CaseEnding::harness;
    case EarlyEnd::leak:
      return CaseEnding::leaked;
  }
  return CaseEnding::harness;
}

CaseEnd case_end(const TestCase& test, const CaseResult& result) {
  CaseEnd end;
  end.name = std::string(test.name);
  end.verdict = public_verdict(result.verdict);
  end.interrupted = result.interrupted;
  end.ending = public_ending(result.early_end);
  end.time = result.time;
  if (result.verdict == Verdict::failed) {
    end.failures = result.failures;
    // Every failed case says why, even one whose failures came as a
    // message alone.
    if (end.failures.empty()) end.failures.push_back({"", result.message});
  } else if (result.verdict == Verdict::ignored) {
    end.reason = result.message;
  }
  end.output = result.output;
  end.tries = result.tries();
  return end;
}

}  // namespace

ListenerCalls::ListenerCalls(std::vector<Listener*> listeners, Output& console)
    : console_(console) {
  for (Listener* listener : listeners) listeners_.push_back({listener});
}

ListenerCalls::~ListenerCalls() = default;

std::unique_ptr<Reporter> ListenerCalls::case_events() {
  return std::make_unique<ListenerEvents>(*this);
}

template <typename Call>
void ListenerCalls::tell(std::string_view event, const TestCase* test, const Call& call) {
  if (listeners_.empty()) return;
  console_.flush();
  for (std::size_t i = 0; i < listeners_.size(); ++i) {
    Told& told = listeners_[i];
    if (told.threw) continue;
    try {
      call(*told.listener);
    } catch (...) {
      told.threw = true;
      std::string error = "listener " + std::to_string(i + 1) + " threw from " + std::string(event);
      if (test != nullptr) error += " of case '" + text::escaped(test->name, '\'') + "'";
      error += ": " + describe_current_exception() + "; it was told nothing more";
      errors_.push_back(std::move(error));
    }
  }
}

void ListenerCalls::run_started(std::size_t case_count) {
  const RunStart start{case_count};
  tell("run_started", nullptr, [&](Listener& listener) { listener.run_started(start); });
}

void ListenerCalls::case_started(const TestCase& test) {
  if (listeners_.empty()) return;
  const CaseStart start{std::string(test.name), pass_};
  tell("case_started", &test, [&](Listener& listener) { listener.case_started(start); });
}

void ListenerCalls::case_finished(const TestCase& test, const CaseResult& result) {
  if (listeners_.empty()) return;
  CaseEnd end = case_end(test, result);
  end.pass = pass_;
  tell("case_ended", &test, [&](Listener& listener) { listener.case_ended(end); });
}

void ListenerCalls::pass_started(std::size_t pass) {
  pass_ = pass;
}

void ListenerCalls::run_ended(RunSummary& summary) {
  if (!listeners_.empty()) {
    RunEnd end;
    end.passed = summary.passed;
    end.failed = summary.failed;
    end.ignored = summary.ignored;
    end.filtered_out = summary.filtered_out;
    end.not_run = summary.not_run;
    for (const TestCase* test : summary.not_run_cases) end.not_run_names.emplace_back(test->name);
    end.elapsed = summary.elapsed;
    end.interruption = summary.interruption;
    end.passes = summary.passes_started;
    end.failed_passes = summary.failed_passes;
    tell("run_ended", nullptr, [&](Listener& listener) { listener.run_ended(end); });
  }
  summary.listener_errors = std::move(errors_);
  errors_.clear();
}

}  // namespace kiv::harness::detail
