// Cases for the end-to-end tests of repeated runs: cases that always pass,
// one that fails on its second run only, one that waits on its second run,
// and cases of fixtures with suite hooks. Each run of a counted case appends a line to the file
// named by REPEAT_RUNS_FILE, so that runs are counted across the processes of the process modes;
// the hooks append "set_up PID" and "tear_down PID" to the same file, and with REPEAT_LISTENER set
// a listener appends what it hears: "heard NAME PASS" for each case's end, "heard end PASSES
// FAILED..." for the run's.
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>

#include "kiv/harness.h"
#include "kiv/harness/listener.h"

namespace {

// One write with O_APPEND: lines of several processes do not mix.
void append_line(const std::string& line) {
  const char* path = std::getenv("REPEAT_RUNS_FILE");
  if (path == nullptr) return;
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (file < 0) return;
  [[maybe_unused]] const ssize_t written = write(file, line.data(), line.size());
  close(file);
}

// How many lines of the file start with `what ` (this run's own included).
int runs_of(std::string_view what) {
  const char* path = std::getenv("REPEAT_RUNS_FILE");
  if (path == nullptr) return 0;
  std::ifstream file(path);
  int count = 0;
  for (std::string line; std::getline(file, line);) {
    if (line.starts_with(std::string(what) + " ")) ++count;
  }
  return count;
}

struct Hooked {
  static void set_up_suite() { append_line("set_up " + std::to_string(getpid()) + "\n"); }
  static void tear_down_suite() { append_line("tear_down " + std::to_string(getpid()) + "\n"); }
};

// With REPEAT_TEAR_DOWN_FAILS set, its tear-down fails.
struct TearsDown {
  static void tear_down_suite() {
    if (std::getenv("REPEAT_TEAR_DOWN_FAILS") != nullptr) kiv::harness::fail("the scratch is left");
  }
};

const kiv::harness::Registered steady_one = kiv::harness::test("steady::one", [] {});
const kiv::harness::Registered steady_two = kiv::harness::test("steady::two", [] {});

const kiv::harness::Registered fails_second = kiv::harness::test("flaky::fails_second_run", [] {
  append_line("flaky::fails_second_run run\n");
  const int run = runs_of("flaky::fails_second_run");
  KIV_CHECK(run != 2);
});

// On its second run it makes the file named by REPEAT_RUNNING_FILE and
// waits, for a signal to stop the run.
const kiv::harness::Registered waits = kiv::harness::test("waits::on_second_run", [] {
  append_line("waits::on_second_run run\n");
  if (runs_of("waits::on_second_run") != 2) return;
  if (const char* running = std::getenv("REPEAT_RUNNING_FILE")) std::ofstream{running};
  std::this_thread::sleep_for(std::chrono::seconds(60));
});

const kiv::harness::Registered hooked =
    kiv::harness::test<Hooked>("hooked::case", [](Hooked&) { append_line("case hooked\n"); });

const kiv::harness::Registered tears_down =
    kiv::harness::test<TearsDown>("tears_down::case", [](TearsDown&) {});

class PassListener final : public kiv::harness::Listener {
 public:
  void case_ended(const kiv::harness::CaseEnd& end) override {
    append_line("heard " + end.name + " " + std::to_string(end.pass) + "\n");
  }
  void run_ended(const kiv::harness::RunEnd& end) override {
    std::string line = "heard end " + std::to_string(end.passes);
    for (const std::size_t pass : end.failed_passes) line += " " + std::to_string(pass);
    append_line(line + "\n");
  }
};

}  // namespace

int main(int argc, char** argv) {
  static PassListener listener;
  if (std::getenv("REPEAT_LISTENER") != nullptr) kiv::harness::add_listener(listener);
  return kiv::harness::run(argc, argv, {});
}
