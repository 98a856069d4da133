// The worker pool with several threads: per-case capture, thread names,
// reuse of the workers, and the long-running line.
#include <poll.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <iostream>
#include <latch>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "in_process_run.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"
#include "os/clock.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t chatty_count = 16;
// Nine characters and a terminating zero fit the 16 bytes that Linux allows for a thread name, so
// the names can be compared in full. A longer name could not be set unshortened.
constexpr std::array<std::string_view, chatty_count> chatty_names{
    "chatty_00", "chatty_01", "chatty_02", "chatty_03", "chatty_04", "chatty_05",
    "chatty_06", "chatty_07", "chatty_08", "chatty_09", "chatty_10", "chatty_11",
    "chatty_12", "chatty_13", "chatty_14", "chatty_15"};

std::mutex seen_mutex;
std::set<std::thread::id> worker_ids;

std::string this_thread_name() {
  std::array<char, 16> name{};
  pthread_getname_np(pthread_self(), name.data(), name.size());
  return name.data();
}

template <std::size_t I>
kiv::harness::Outcome chatty() {
  {
    const std::lock_guard lock(seen_mutex);
    worker_ids.insert(std::this_thread::get_id());
  }
  for (int line = 0; line < 100; ++line) {
    std::cout << chatty_names[I] << '\n';
    std::this_thread::yield();
    std::cerr << chatty_names[I] << std::endl;
  }
  return kiv::harness::Outcome::success();
}

// Expands the index sequence into one entry per index, pairing chatty_names[I] with chatty<I>. A
// different pairing would break the comparison of thread names with case names.
template <std::size_t... I>
constexpr auto make_chatty(std::index_sequence<I...>) {
  return std::array<kiv::harness::TestCase, sizeof...(I)>{
      kiv::harness::TestCase{.name = chatty_names[I], .function = &chatty<I>}...};
}
constexpr auto chatty_cases = make_chatty(std::make_index_sequence<chatty_count>{});

TEST(ThreadRunner, EachCaseCapturesOnlyItsOwnOutput) {
  const auto result =
      harness_test::run_in_process(chatty_cases, {"--test-threads", "8", "--show-output"});
  ASSERT_EQ(result.status, 0) << result.out << result.err;
  EXPECT_EQ(result.err, "");
  std::string own_lines;
  for (int line = 0; line < 200; ++line) own_lines += "chatty_07\n";
  EXPECT_NE(result.out.find("---- chatty_07 stdout ----\n" + own_lines + "\n"), std::string::npos);
  for (const std::string_view name : chatty_names) {
    std::string block = "---- " + std::string(name) + " stdout ----\n";
    for (int line = 0; line < 200; ++line) block += std::string(name) + "\n";
    EXPECT_NE(result.out.find(block + "\n"), std::string::npos) << name;
  }
  EXPECT_LE(worker_ids.size(), 8u);  // a pool, not a thread per case
}

// One worker runs the three cases in order: the quick ones find the name
// the thread started with, the long one finds its own name once it has run
// long enough for the name to be seen, and the next case finds the first
// name again.
std::array<std::string, 2> quick_names;

template <std::size_t I>
kiv::harness::Outcome note_the_name() {
  quick_names[I] = this_thread_name();
  return kiv::harness::Outcome::success();
}

kiv::harness::Outcome wait_for_its_name() {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (this_thread_name() != "b_waits_for_its" && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::sleep_for(10ms);
  }
  if (this_thread_name() == "b_waits_for_its") return kiv::harness::Outcome::success();
  return kiv::harness::Outcome::failure("named `" + this_thread_name() + "`");
}

TEST(ThreadRunner, AThreadTakesTheNameOfACaseThatRunsLongEnoughToBeSeen) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "a_quick", .function = &note_the_name<0>},
      kiv::harness::TestCase{.name = "b_waits_for_its_name", .function = &wait_for_its_name},
      kiv::harness::TestCase{.name = "c_quick", .function = &note_the_name<1>}};
  const std::string first_name = this_thread_name();
  const auto result = harness_test::run_in_process(registry, {"--test-threads", "1"});
  EXPECT_EQ(result.status, 0) << result.out;
  EXPECT_EQ(quick_names, (std::array<std::string, 2>{first_name, first_name}));
}

// A thread that a case starts and leaves running, writing to the standard
// streams until told to stop; the empty writes go through the streams'
// buffers without printing anything.
std::atomic<bool> stop_writing{false};
std::atomic<bool> writer_stopped{false};
// Counts the rounds of the writing loop, which shows waiting code that the writer is really
// running.
std::atomic<long> late_writes{0};

void keep_writing() {
  while (!stop_writing) {
    std::cout << "";
    std::cerr << "";
    std::clog << "";
    ++late_writes;
  }
  writer_stopped = true;
}

// Returns when the count is reached or after 10 seconds, without telling which, so a stuck writer
// cannot hang the tests.
void wait_for_writes(long count) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (late_writes < count && std::chrono::steady_clock::now() < give_up) {
    std::this_thread::yield();
  }
}

// The capture outlives the run: the writer keeps using the streams while
// the run ends and after it, and never meets a buffer taken away or freed
// (the ThreadSanitizer and AddressSanitizer builds check every access).
TEST(ThreadRunner, AThreadLeftRunningMayWriteDuringAndAfterTheEndOfTheRun) {
  constexpr std::array registry{kiv::harness::TestCase{.name = "leaves_a_writer", .function = [] {
                                                         std::thread(keep_writing).detach();
                                                         // Returning earlier could let the run end before the
                                                         // writer has touched a stream, and nothing would be
                                                         // tested.
                                                         wait_for_writes(100);
                                                         return kiv::harness::Outcome::success();
                                                       }}};
  stop_writing = false;
  const auto result = harness_test::run_in_process(registry, {"--test-threads", "2"});
  // The target is computed once, at the call: with 5,000 rounds done it is 5,100. So about 100
  // more rounds take place after the run has returned.
  wait_for_writes(late_writes + 100);
  // The writer is detached and cannot be joined; this flag is the way to end it, and
  // writer_stopped confirms that it has left the loop.
  stop_writing = true;
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!writer_stopped && std::chrono::steady_clock::now() < give_up) std::this_thread::yield();
  EXPECT_TRUE(writer_stopped);
  EXPECT_EQ(result.status, 0) << result.out;
}

// Two cases run at once; a thread the first starts fails a continuing and
// a stopping check while both run. Neither case can be named: the run
// fails with both failures, the cases pass, and nothing is terminated.
std::latch both_running{2};
// Holds the second case back until the checks have failed. If it could finish early, only one case
// would be running and the failure message would not count two.
std::latch checks_done{1};

TEST(ThreadRunner, ACheckFailingOnAThreadNoCaseRunsFailsTheRunWhenSeveralCasesRun) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "starts_a_thread",
                             .function =
                                 [] {
                                   // Both cases must arrive before either goes on, which needs two
                                   // workers; a single one would wait here without end.
                                   both_running.arrive_and_wait();
                                   std::thread([] {
                                     kiv::harness::add_failure("the continuing check");
                                     kiv::harness::fail("the stopping check");
                                   }).join();
                                   // Comes after the join, so both failures have been recorded by
                                   // the time the other case may finish.
                                   checks_done.count_down();
                                   return kiv::harness::Outcome::success();
                                 }},
      kiv::harness::TestCase{.name = "waits", .function = [] {
                               both_running.arrive_and_wait();
                               checks_done.wait();
                               return kiv::harness::Outcome::success();
                             }}};
  const auto result = harness_test::run_in_process(registry, {"--test-threads", "2"});
  EXPECT_EQ(result.status, 101);
  // Both cases count as passed and none as failed; the word FAILED and the status 101 come from
  // the failures that belong to no case.
  EXPECT_NE(result.out.find("test result: FAILED. 2 passed; 0 failed;"), std::string::npos)
      << result.out;
  for (const char* message : {"the continuing check", "the stopping check"}) {
    EXPECT_NE(result.err.find(" on a thread that runs no case, while 2 cases were running:\n" +
                              std::string(message) + "\n"),
              std::string::npos)
        << result.err;
  }
}

// A pacing clock that stands still until a test moves it. Its waits
// return at every notification and after a millisecond, so that the
// scheduler sees the clock moved at once; it counts them, and the ones
// that found their time come already, which a scheduler that wakes again
// and again for a passed time makes by the thousand.
class ManualClock final : public kiv::harness::detail::PacingClock {
 public:
  time_point now() const override { return time_point{std::chrono::nanoseconds{now_ns_.load()}}; }
  void advance(std::chrono::nanoseconds by) { now_ns_ += by.count(); }

  void wait_until(std::unique_lock<std::mutex>& held, std::condition_variable& woken,
                  time_point until) const override {
    if (!passed(until)) woken.wait_for(held, look_again);
  }
  std::chrono::milliseconds system_timeout(time_point until) const override {
    return passed(until) ? 0ms : look_again;
  }

  long waits() const { return waits_; }
  long waits_already_due() const { return waits_already_due_; }
  // Waits for a time 50 ms or more ahead: a scheduler's after a look (the
  // check interval), never the watch's before its first look.
  long long_waits() const { return long_waits_; }

 private:
  static constexpr std::chrono::milliseconds look_again{1};
  bool passed(time_point until) const {
    ++waits_;
    const time_point at = now();
    if (until - at >= 50ms) ++long_waits_;
    if (at < until) return false;
    ++waits_already_due_;
    return true;
  }

  // An hour in: a time of 0 reads as none in the process modes.
  std::atomic<std::int64_t> now_ns_{std::chrono::nanoseconds{1h}.count()};
  mutable std::atomic<long> waits_{0};
  mutable std::atomic<long> waits_already_due_{0};
  mutable std::atomic<long> long_waits_{0};
};

ManualClock pacing;

// Waits, in real time, for `done`; false if it does not come in 10 s.
template <typename Done>
bool real_wait_for(Done done) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!done() && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(1ms);
  return done();
}

// Set by WatchingSink when the long-running line appears and polled by wait_for_release, which
// ties the length of the case to the output and not to a guessed time.
std::atomic<bool> released{false};

// Runs for the long-running time by the pacing clock, then until the line
// has been printed, the clock going on meanwhile (the watch of the run
// first looks a millisecond after it started).
kiv::harness::Outcome run_long_until_released() {
  pacing.advance(1s);
  return real_wait_for([] {
    pacing.advance(1ms);
    return released.load();
  })
             ? kiv::harness::Outcome::success()
             : kiv::harness::Outcome::failure("never released");
}

// Runs past the long-running time by the pacing clock, until the
// scheduler has looked at it since.
kiv::harness::Outcome run_long_and_be_seen() {
  pacing.advance(1500ms);
  const long before = pacing.long_waits();
  // A wait counted after the move, a look, and the next wait; the clock
  // goes on, for the watch's first look.
  return real_wait_for([&] {
    pacing.advance(1ms);
    return pacing.long_waits() >= before + 2;
  })
             ? kiv::harness::Outcome::success()
             : kiv::harness::Outcome::failure("the scheduler never looked");
}

// Releases the waiting case once the long-running line has been printed:
// in this process, and through a pipe to a case's process.
class WatchingSink final : public kiv::harness::detail::Sink {
 public:
  explicit WatchingSink(int release_pipe = -1) : release_pipe_(release_pipe) {}
  int write(std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    text_.append(bytes);
    if (!released && text_.find("has been running for over") != std::string::npos) {
      released = true;
      if (release_pipe_ >= 0) {
        EXPECT_EQ(::write(release_pipe_, "x", 1), 1);
      }
    }
    return 0;
  }
  std::string text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  int release_pipe_;
  std::mutex mutex_;
  std::string text_;
};

int run_watched(std::span<const kiv::harness::TestCase> registry, std::string_view threads,
                WatchingSink& out, kiv::harness::detail::StringSink& err,
                std::map<std::string, std::string> env = {}) {
  kiv::harness::detail::RunContext context;
  context.args = {"selftest", "--test-threads", threads};
  context.environment = harness_test::environment_of(std::move(env));
  context.out = &out;
  context.err = &err;
  context.pacing_clock = &pacing;
  context.long_running_after = 1s;
  released = false;
  return kiv::harness::detail::run_with(context, registry);
}

TEST(ThreadRunner, ACaseRunningLongGetsOneLineWithSeveralWorkers) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "quick",
                             .function = [] { return kiv::harness::Outcome::success(); }},
      kiv::harness::TestCase{.name = "waits", .function = &run_long_until_released},
  };
  WatchingSink out;
  kiv::harness::detail::StringSink err;
  EXPECT_EQ(run_watched(registry, "2", out, err), 0) << err.text;
  const std::string text = out.text();
  const std::string line = "test waits has been running for over 1 seconds\n";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(line, at + 1), std::string::npos);  // once only
  EXPECT_LT(at, text.find("test waits ... ok\n"));
}

TEST(ThreadRunner, NoLongRunningLineWithOneWorker) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "runs_long", .function = &run_long_and_be_seen}};
  WatchingSink out;
  kiv::harness::detail::StringSink err;
  EXPECT_EQ(run_watched(registry, "1", out, err), 0) << out.text() << err.text;
  EXPECT_EQ(out.text().find("has been running"), std::string::npos) << out.text();
}

// The processor time of the calling thread, which is where an in-process
// run schedules its cases.
std::chrono::microseconds thread_cpu_time() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  const auto of = [](const timeval& time) {
    return std::chrono::seconds{time.tv_sec} + std::chrono::microseconds{time.tv_usec};
  };
  return of(usage.ru_utime) + of(usage.ru_stime);
}

// The read end of the pipe that releases the case in its process: the
// program's own descriptor, which the case's process keeps.
int release_read_end = -1;

kiv::harness::Outcome wait_for_release_in_its_process() {
  pollfd readable{release_read_end, POLLIN, 0};
  if (poll(&readable, 1, 10'000) != 1) return kiv::harness::Outcome::failure("never released");
  return kiv::harness::Outcome::success();
}

TEST(ProcessRunner, ACaseRunningLongGetsOneLineWithSeveralWorkers) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "sleeps", .function = &wait_for_release_in_its_process}};
  std::array<int, 2> release{};
  ASSERT_EQ(pipe(release.data()), 0);
  release_read_end = release[0];
  WatchingSink out(release[1]);
  kiv::harness::detail::StringSink err;
  // The case runs for the long-running time once its process has started
  // (the scheduler sleeps only after it started the slots).
  const long waits_before = pacing.waits();
  std::thread mover([&] {
    if (real_wait_for([&] { return pacing.waits() > waits_before; })) pacing.advance(1s);
  });
  const auto cpu_before = thread_cpu_time();
  const long due_before = pacing.waits_already_due();
  const int status = run_watched(registry, "2", out, err, {{"KIV_TEST_ISOLATION", "process"}});
  mover.join();
  close(release[0]);
  close(release[1]);
  EXPECT_EQ(status, 0) << out.text() << err.text;
  // After the line, the scheduler sleeps until the case ends: it does not
  // wake again and again for a line it has written.
  EXPECT_LE(pacing.waits_already_due() - due_before, 2);
  EXPECT_LT(thread_cpu_time() - cpu_before, 500ms);
  const std::string text = out.text();
  const std::string line = "test sleeps has been running for over 1 seconds\n";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(line, at + 1), std::string::npos);
  EXPECT_LT(at, text.find("test sleeps ... ok\n"));
}

}  // namespace
