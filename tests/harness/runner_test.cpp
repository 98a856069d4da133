// The worker pool with several threads: per-case capture, thread names,
// reuse of the workers, and the long-running line.
#include <pthread.h>
#include <sys/resource.h>

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <iostream>
#include <latch>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <utility>

#include "in_process_run.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/run.h"
#include "kiv/harness/test_case.h"

namespace {

using namespace std::chrono_literals;

constexpr std::size_t chatty_count = 16;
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
                                                         wait_for_writes(100);
                                                         return kiv::harness::Outcome::success();
                                                       }}};
  stop_writing = false;
  const auto result = harness_test::run_in_process(registry, {"--test-threads", "2"});
  wait_for_writes(late_writes + 100);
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
std::latch checks_done{1};

TEST(ThreadRunner, ACheckFailingOnAThreadNoCaseRunsFailsTheRunWhenSeveralCasesRun) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "starts_a_thread",
                             .function =
                                 [] {
                                   both_running.arrive_and_wait();
                                   std::thread([] {
                                     kiv::harness::add_failure("the continuing check");
                                     kiv::harness::fail("the stopping check");
                                   }).join();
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
  EXPECT_NE(result.out.find("test result: FAILED. 2 passed; 0 failed;"), std::string::npos)
      << result.out;
  for (const char* message : {"the continuing check", "the stopping check"}) {
    EXPECT_NE(result.err.find(" on a thread that runs no case, while 2 cases were running:\n" +
                              std::string(message) + "\n"),
              std::string::npos)
        << result.err;
  }
}

std::atomic<bool> released{false};

kiv::harness::Outcome wait_for_release() {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!released && std::chrono::steady_clock::now() < give_up) std::this_thread::sleep_for(5ms);
  return released ? kiv::harness::Outcome::success()
                  : kiv::harness::Outcome::failure("never released");
}

kiv::harness::Outcome sleep_briefly() {
  std::this_thread::sleep_for(1500ms);
  return kiv::harness::Outcome::success();
}

// Releases the waiting case once the long-running line has been printed.
class WatchingSink final : public kiv::harness::detail::Sink {
 public:
  int write(std::string_view bytes) override {
    const std::lock_guard lock(mutex_);
    text_.append(bytes);
    if (text_.find("has been running for over") != std::string::npos) released = true;
    return 0;
  }
  std::string text() {
    const std::lock_guard lock(mutex_);
    return text_;
  }

 private:
  std::mutex mutex_;
  std::string text_;
};

int run_watched(std::span<const kiv::harness::TestCase> registry, std::string_view threads,
                WatchingSink& out) {
  kiv::harness::detail::StringSink err;
  kiv::harness::detail::RunContext context;
  context.args = {"selftest", "--test-threads", threads};
  context.environment = harness_test::environment_of({});
  context.out = &out;
  context.err = &err;
  context.long_running_after = 1s;
  return kiv::harness::detail::run_with(context, registry);
}

TEST(ThreadRunner, ACaseRunningLongGetsOneLineWithSeveralWorkers) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "quick",
                             .function = [] { return kiv::harness::Outcome::success(); }},
      kiv::harness::TestCase{.name = "waits", .function = &wait_for_release},
  };
  WatchingSink out;
  released = false;
  EXPECT_EQ(run_watched(registry, "2", out), 0);
  const std::string text = out.text();
  const std::string line = "test waits has been running for over 1 seconds\n";
  const auto at = text.find(line);
  ASSERT_NE(at, std::string::npos) << text;
  EXPECT_EQ(text.find(line, at + 1), std::string::npos);  // once only
  EXPECT_LT(at, text.find("test waits ... ok\n"));
}

TEST(ThreadRunner, NoLongRunningLineWithOneWorker) {
  constexpr std::array registry{
      kiv::harness::TestCase{.name = "sleeps", .function = &sleep_briefly}};
  WatchingSink out;
  EXPECT_EQ(run_watched(registry, "1", out), 0);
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

kiv::harness::Outcome sleep_long() {
  std::this_thread::sleep_for(2500ms);
  return kiv::harness::Outcome::success();
}

TEST(ProcessRunner, ACaseRunningLongGetsOneLineWithSeveralWorkers) {
  constexpr std::array registry{kiv::harness::TestCase{.name = "sleeps", .function = &sleep_long}};
  kiv::harness::detail::StringSink out;
  kiv::harness::detail::StringSink err;
  kiv::harness::detail::RunContext context;
  context.args = {"selftest", "--test-threads", "2"};
  context.environment = harness_test::environment_of({{"KIV_TEST_ISOLATION", "process"}});
  context.out = &out;
  context.err = &err;
  context.long_running_after = 1s;
  const auto cpu_before = thread_cpu_time();
  EXPECT_EQ(kiv::harness::detail::run_with(context, registry), 0) << err.text;
  // After the line, the scheduler sleeps until the case ends: it does not
  // wake again and again for a line it has written.
  EXPECT_LT(thread_cpu_time() - cpu_before, 500ms);
  const std::string line = "test sleeps has been running for over 1 seconds\n";
  const auto at = out.text.find(line);
  ASSERT_NE(at, std::string::npos) << out.text;
  EXPECT_EQ(out.text.find(line, at + 1), std::string::npos);
  EXPECT_LT(at, out.text.find("test sleeps ... ok\n"));
}

}  // namespace
