// The run's events as the program's listeners (kiv/harness/listener.h) take
// them: each event is told to every listener after the console's text for
// it has been sent, so that what a listener prints follows it. An
// exception that leaves a listener is kept as an error of the run, and
// that listener is told nothing more.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness/listener.h"
#include "report/output.h"
#include "report/reporter.h"

namespace kiv::harness::detail {

class ListenerCalls {
 public:
  // `console` is the console's report, sent before each call.
  ListenerCalls(std::vector<Listener*> listeners, Output& console);
  ListenerCalls(const ListenerCalls&) = delete;
  ListenerCalls& operator=(const ListenerCalls&) = delete;
  ~ListenerCalls();

  // The start of the run and the case events, for the reporters' fan-out;
  // its run_finished does nothing: run_ended tells the end.
  std::unique_ptr<Reporter> case_events();
  // Tells the end of the run, then adds to `summary.listener_errors` what
  // every listener threw; called before the reports end, so that they say
  // it.
  void run_ended(RunSummary& summary);

  void run_started(std::size_t case_count);
  void case_started(const TestCase& test);
  void case_finished(const TestCase& test, const CaseResult& result);
  // A repeated run's pass begins: the cases that follow run in it.
  void pass_started(std::size_t pass);

 private:
  struct Told {
    Listener* listener;
    bool threw = false;
  };
  // Calls `call(listener)` on each listener that has not thrown.
  template <typename Call>
  void tell(std::string_view event, const TestCase* test, const Call& call);

  std::vector<Told> listeners_;
  Output& console_;
  // What the listeners threw, as the error messages read.
  std::vector<std::string> errors_;
  std::size_t pass_ = 1;
};

}  // namespace kiv::harness::detail
