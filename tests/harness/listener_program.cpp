// Listeners end to end. A recording listener writes every event it is told,
// one JSON object a line, to the file KIV_LISTENER_LOG names, with the id
// of the process that told it; the tests compare that with the JUnit report
// of the same run. KIV_LISTENER_PRINT has the recorder also print a line a
// case to standard output. KIV_LISTENER_THROW=EVENT registers, before the
// recorder, a listener that throws from that event (run_started,
// case_started, case_ended, run_ended); for the case events only for the
// case `fails`. The tests select cases by name: `crashes` and `hangs` do
// what they say.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>

#include "kiv/harness.h"
#include "kiv/harness/listener.h"

namespace {

using namespace std::chrono_literals;

const kiv::harness::Registered passes =
    kiv::harness::test("passes", [] { std::cout << "passes prints\n"; });

const kiv::harness::Registered fails = kiv::harness::test("fails", [] {
  std::cout << "fails prints\n";
  kiv::harness::check_eq(1 + 1, 3);
  kiv::harness::add_failure("a \"quoted\"\nsecond line");
  kiv::harness::require_eq(std::string("stop"), "here");
});

const kiv::harness::Registered skips =
    kiv::harness::test("skips", [] { kiv::harness::skip("no <device> here"); });

const kiv::harness::Registered ignored =
    kiv::harness::test("ignored", [] {}).mark_ignored("left for later");

const kiv::harness::Registered returns_failure =
    kiv::harness::test("returns_failure", [] { return 3; });

const kiv::harness::Registered fails_as_expected = kiv::harness::test("fails_as_expected", [] {
                                                     kiv::harness::fail("as it should");
                                                   }).expect_failure();

const kiv::harness::Registered misses_expected_failure =
    kiv::harness::test("misses_expected_failure", [] {}).expect_failure();

const kiv::harness::Registered crashes = kiv::harness::test("crashes", [] {
  std::cout << "crashes prints" << std::endl;
  std::abort();
});

const kiv::harness::Registered hangs = kiv::harness::test("hangs", [] {
  std::cout << "hangs prints" << std::endl;
  for (;;) std::this_thread::sleep_for(10ms);
});

// A JSON string of `text`; the program's texts are ASCII.
std::string json(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) >= 0x7f) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
      quoted += escape;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string_view verdict_name(kiv::harness::CaseVerdict verdict) {
  switch (verdict) {
    case kiv::harness::CaseVerdict::passed:
      return "passed";
    case kiv::harness::CaseVerdict::failed:
      return "failed";
    case kiv::harness::CaseVerdict::failed_time_limit:
      return "failed_time_limit";
    case kiv::harness::CaseVerdict::ignored:
      return "ignored";
  }
  return "?";
}

class Recorder final : public kiv::harness::Listener {
 public:
  explicit Recorder(const char* path) : file_(std::fopen(path, "a")) {
    if (file_ == nullptr) std::abort();
  }

  void run_started(const kiv::harness::RunStart& start) override {
    line("\"event\":\"run_started\",\"selected\":" + std::to_string(start.selected));
  }
  void case_started(const kiv::harness::CaseStart& start) override {
    line("\"event\":\"case_started\",\"name\":" + json(start.name));
  }
  void case_ended(const kiv::harness::CaseEnd& end) override {
    std::string failures;
    for (const kiv::harness::CaseFailure& failure : end.failures) {
      failures += (failures.empty() ? "[" : ",[") + json(failure.location) + "," +
                  json(failure.message) + "]";
    }
    line("\"event\":\"case_ended\",\"name\":" + json(end.name) + ",\"verdict\":\"" +
         std::string(verdict_name(end.verdict)) +
         "\",\"interrupted\":" + (end.interrupted ? "true" : "false") +
         ",\"ending\":" + std::to_string(static_cast<int>(end.ending)) + ",\"time_ns\":" +
         (end.time ? std::to_string(end.time->count()) : "null") + ",\"failures\":[" + failures +
         "],\"reason\":" + json(end.reason) + ",\"output\":" + json(end.output));
    if (std::getenv("KIV_LISTENER_PRINT") != nullptr) {
      std::cout << "listener: " << end.name << " ended\n";
    }
  }
  void run_ended(const kiv::harness::RunEnd& end) override {
    std::string not_run;
    for (const std::string& name : end.not_run_names) {
      not_run += (not_run.empty() ? "" : ",") + json(name);
    }
    line("\"event\":\"run_ended\",\"passed\":" + std::to_string(end.passed) + ",\"failed\":" +
         std::to_string(end.failed) + ",\"ignored\":" + std::to_string(end.ignored) +
         ",\"filtered_out\":" + std::to_string(end.filtered_out) +
         ",\"not_run\":" + std::to_string(end.not_run) + ",\"not_run_names\":[" + not_run +
         "],\"interruption\":" + json(end.interruption));
  }

 private:
  // Flushed at once: a signal may end the run after any event.
  void line(const std::string& fields) {
    std::fprintf(file_, "{\"pid\":%ld,%s}\n", static_cast<long>(getpid()), fields.c_str());
    std::fflush(file_);
  }

  std::FILE* file_;
};

class Thrower final : public kiv::harness::Listener {
 public:
  explicit Thrower(std::string event) : event_(std::move(event)) {}

  void run_started(const kiv::harness::RunStart&) override { maybe_throw("run_started", "fails"); }
  void case_started(const kiv::harness::CaseStart& start) override {
    maybe_throw("case_started", start.name);
  }
  void case_ended(const kiv::harness::CaseEnd& end) override {
    maybe_throw("case_ended", end.name);
  }
  void run_ended(const kiv::harness::RunEnd&) override { maybe_throw("run_ended", "fails"); }

 private:
  void maybe_throw(std::string_view event, std::string_view name) {
    if (event == event_ && name == "fails") {
      throw std::runtime_error("listener \"broke\" in " + std::string(event));
    }
  }

  std::string event_;
};

}  // namespace

int main(int argc, char** argv) {
  if (const char* event = std::getenv("KIV_LISTENER_THROW")) {
    static Thrower thrower(event);
    kiv::harness::add_listener(thrower);
  }
  if (const char* path = std::getenv("KIV_LISTENER_LOG")) {
    static Recorder recorder(path);
    kiv::harness::add_listener(recorder);
  }
  return kiv::harness::run(argc, argv);
}
