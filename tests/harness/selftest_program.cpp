// The harness's self-test program: cases that pass, fail in each standard
// way, are ignored, print through every channel, sleep past time
// thresholds, crash, and run on several threads. The end-to-end tests run
// it with various command lines. Cases that would end or disturb a run in
// thread mode are ignored and selected explicitly.
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "kiv/harness.h"

namespace {

using namespace std::chrono_literals;

// Two cases that pass only when they run at the same time.
class Rendezvous {
 public:
  // Counts the caller under the lock, wakes whoever waits, then waits up to ten seconds for the
  // second arrival. The wait gives up the lock, which lets the other case in. Returns false when
  // the time runs out; the count is not reset, so calls after the second return true at once.
  bool arrive() {
    std::unique_lock lock(mutex_);
    ++arrived_;
    met_.notify_all();
    return met_.wait_for(lock, 10s, [&] { return arrived_ >= 2; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable met_;
  int arrived_ = 0;
};

// One object shared by thread_pair_first and thread_pair_second, so both must run in the same
// process: in two processes each would count only its own arrival and time out.
Rendezvous pair;

constexpr std::string_view crashes = "ends its process; run with KIV_TEST_ISOLATION=process";

constexpr kiv::harness::TestCase crash_abort =
    kiv::harness::test("crash_abort", [] { std::abort(); }).mark_ignored(crashes);

constexpr kiv::harness::TestCase crash_exit_status =
    kiv::harness::test("crash_exit_status", [] { std::exit(3); }).mark_ignored(crashes);

// The process ends with status 0 although the body never returns, so the exit status alone cannot
// tell this from a pass.
constexpr kiv::harness::TestCase crash_exit_zero =
    kiv::harness::test("crash_exit_zero", [] { std::exit(0); }).mark_ignored(crashes);

constexpr kiv::harness::TestCase crash_segfault = kiv::harness::test("crash_segfault", [] {
                                                    // The newline does not flush std::cout, so the text
                                                    // may still be in a buffer when the signal comes.
                                                    std::cout << "about to crash\n";
                                                    // Raising the signal gives a certain end, where a
                                                    // real bad memory access would be undefined
                                                    // behaviour that the compiler may change.
                                                    std::raise(SIGSEGV);
                                                  }).mark_ignored(crashes);

// With no handler installed, std::terminate calls std::abort, so this ends by the same signal as
// crash_abort.
constexpr kiv::harness::TestCase crash_terminate =
    kiv::harness::test("crash_terminate", [] { std::terminate(); }).mark_ignored(crashes);

constexpr kiv::harness::TestCase expect_fail_any_fails =
    kiv::harness::test("expect_fail_any_fails", [] {
      kiv::harness::fail("broken on purpose");
    }).expect_failure();

// The empty body cannot fail, so the expected failure does not come.
constexpr kiv::harness::TestCase expect_fail_but_passes =
    kiv::harness::test("expect_fail_but_passes", [] {}).expect_failure();

// Signal 6 is SIGABRT on Linux. The expected text has to come from the report of how the process
// ended, as the body itself gives no message.
constexpr kiv::harness::TestCase expect_fail_crash_aborts =
    kiv::harness::test("expect_fail_crash_aborts", [] { std::abort(); })
        .expect_failure_containing("signal 6")
        .mark_ignored(crashes);

// Fails as expected but with the wrong text: "disk full" does not contain "out of memory".
constexpr kiv::harness::TestCase expect_fail_text_differs =
    kiv::harness::test("expect_fail_text_differs", [] {
      kiv::harness::fail("disk full");
    }).expect_failure_containing("out of memory");

// The expected text is only a part of the message, which goes on with "at 4 GiB".
constexpr kiv::harness::TestCase expect_fail_text_matches =
    kiv::harness::test("expect_fail_text_matches", [] {
      kiv::harness::fail("out of memory at 4 GiB");
    }).expect_failure_containing("out of memory");

constexpr kiv::harness::TestCase fail_absent = kiv::harness::test("fail_absent", [] {
  const std::optional<std::string> command;
  kiv::harness::require_some(command);
});

constexpr kiv::harness::TestCase fail_check = kiv::harness::test("fail_check", [] {
  const bool all = false;
  KIV_REQUIRE(all);
});

// Both sides are optionals that hold a value, 60 against 480, so the failure has to show values
// from inside an optional.
constexpr kiv::harness::TestCase fail_equal_numbers = kiv::harness::test("fail_equal_numbers", [] {
  const std::optional<unsigned long long> period = 60;
  kiv::harness::require_eq(period, std::optional<unsigned long long>{480});
});

// The first elements are equal and the second ones differ. The tab, the double quote and the arrow
// give the printed vectors characters that need care.
constexpr kiv::harness::TestCase fail_equal_texts = kiv::harness::test("fail_equal_texts", [] {
  const std::vector<std::string> words{"tab\there", "quote\"d"};
  kiv::harness::require_eq(words, std::vector<std::string>{"tab\there", "→ arrow"});
});

// The exception leaves the body, so the harness has to catch it and can take the text from what().
constexpr kiv::harness::TestCase fail_exception =
    kiv::harness::test("fail_exception", [] { throw std::runtime_error("no such perch"); });

constexpr kiv::harness::TestCase fail_message = kiv::harness::test(
    "fail_message", [] { kiv::harness::fail("expected Send, got Stop { id: None, all: true }"); });

// The body returns an int in place of void; pass_status_zero is its counterpart with 0.
constexpr kiv::harness::TestCase fail_status = kiv::harness::test("fail_status", [] { return 3; });

constexpr kiv::harness::TestCase fail_unexpected_error = kiv::harness::test(
    "fail_unexpected_error",
    [] { kiv::harness::unexpected_error("ParseError { kind: UnknownSubcommand }"); });

// The body fails, so that running it by mistake shows up as a failure. It gives no reason, unlike
// ignored_with_reason.
constexpr kiv::harness::TestCase ignored_plain = kiv::harness::test("ignored_plain", [] {
                                                   kiv::harness::fail("an ignored case ran");
                                                 }).mark_ignored();

constexpr kiv::harness::TestCase ignored_with_reason =
    kiv::harness::test("ignored_with_reason", [] {
      kiv::harness::fail("an ignored case ran");
    }).mark_ignored("needs a network");

constexpr kiv::harness::TestCase pass_plain = kiv::harness::test("pass_plain", [] {
  // Compares a std::string with a string literal, so the two sides need not be of one type.
  kiv::harness::require_eq(std::string("kiv"), "kiv");
  KIV_REQUIRE(1 + 1 == 2);
});

constexpr kiv::harness::TestCase pass_prints = kiv::harness::test("pass_prints", [] {
  std::cout << "to stdout " << 1 << std::endl;
  std::cerr << "to stderr " << 2 << "\n";
});

constexpr kiv::harness::TestCase pass_status_zero =
    kiv::harness::test("pass_status_zero", [] { return 0; });

// The number in each text is the order of writing. The last two go straight to the descriptors,
// past the buffers of the streams and of stdio, so they can come out ahead of earlier text that is
// still buffered.
constexpr kiv::harness::TestCase print_every_channel =
    kiv::harness::test("print_every_channel", [] {
      std::cout << "1 std::cout\n";
      std::printf("2 printf\n");
      std::cerr << "3 std::cerr\n";
      std::fprintf(stderr, "4 fprintf stderr\n");
      const std::string_view raw_out = "5 write 1\n";
      const std::string_view raw_err = "6 write 2\n";
      KIV_REQUIRE(write(STDOUT_FILENO, raw_out.data(), raw_out.size()) > 0);
      KIV_REQUIRE(write(STDERR_FILENO, raw_err.data(), raw_err.size()) > 0);
      kiv::harness::fail("shows what was captured");
    }).mark_ignored("writes past the stream capture of thread mode");

constexpr kiv::harness::TestCase print_invalid_utf8 = kiv::harness::test("print_invalid_utf8", [] {
  // The bytes 0xff and 0xfe never occur in valid UTF-8, while the arrow after them is a valid
  // sequence of several bytes. The space after \xfe also ends the escape, which would otherwise
  // take in any hex digits that follow.
  std::cout << "bytes\t\xff\xfe then → kept\n";
  kiv::harness::fail("after invalid bytes");
});

constexpr kiv::harness::TestCase print_then_fail = kiv::harness::test("print_then_fail", [] {
  std::cout << "first to stdout\n";
  std::cerr << "then to stderr\n";
  kiv::harness::require_eq(2 + 2, 5);
});

// Past the thresholds that the tests set through KIV_TEST_TIME_*.
void sleep_30ms() {
  std::this_thread::sleep_for(std::chrono::milliseconds{30});
}

// The three sleep cases run the same body and differ only in their kind; sleep_unit_kind leaves it
// at the default.
constexpr kiv::harness::TestCase sleep_doc_kind =
    kiv::harness::test("sleep_doc_kind", [] { sleep_30ms(); }).with_kind(kiv::harness::Kind::doc);

constexpr kiv::harness::TestCase sleep_other_kind = kiv::harness::test("sleep_other_kind", [] {
                                                      sleep_30ms();
                                                    }).with_kind(kiv::harness::Kind::other);

constexpr kiv::harness::TestCase sleep_unit_kind =
    kiv::harness::test("sleep_unit_kind", [] { sleep_30ms(); });

// A thread takes a case's name once the case has run long enough for the
// name to be seen.
constexpr kiv::harness::TestCase thread_name_is_case_name =
    kiv::harness::test("thread_name_is_case_name", [] {
      const auto name = [] {
        // Linux keeps at most 15 characters of a thread's name and a closing zero, hence 16 bytes.
        // They start as zeros, so a failed call gives an empty name.
        std::array<char, 16> kept{};
        pthread_getname_np(pthread_self(), kept.data(), kept.size());
        return std::string(kept.data());
      };
      // Polls every 10 ms for at most ten seconds; the steady clock is not moved by changes of the
      // system time. The awaited "thread_name_is_" is the first 15 characters of the case's name.
      const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (name() != "thread_name_is_" && std::chrono::steady_clock::now() < give_up) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
      // Reads the name once more, so that a wait that ran out fails with the name the thread
      // really has.
      kiv::harness::require_eq(name(), "thread_name_is_");
    });

// Whichever of the two cases comes first blocks its worker in arrive(). With a single worker the
// other cannot start meanwhile, and the first fails after ten seconds.
constexpr kiv::harness::TestCase thread_pair_first = kiv::harness::test("thread_pair_first", [] {
                                                       KIV_REQUIRE(pair.arrive());
                                                     }).mark_ignored("needs a second worker");

constexpr kiv::harness::TestCase thread_pair_second = kiv::harness::test("thread_pair_second", [] {
                                                        KIV_REQUIRE(pair.arrive());
                                                      }).mark_ignored("needs a second worker");

// Only the cases listed here are handed to run(). A new case must be added at its place in the
// order of names, or the static_assert below stops the build.
constexpr std::array registry{
    crash_abort,
    crash_exit_status,
    crash_exit_zero,
    crash_segfault,
    crash_terminate,
    expect_fail_any_fails,
    expect_fail_but_passes,
    expect_fail_crash_aborts,
    expect_fail_text_differs,
    expect_fail_text_matches,
    fail_absent,
    fail_check,
    fail_equal_numbers,
    fail_equal_texts,
    fail_exception,
    fail_message,
    fail_status,
    fail_unexpected_error,
    ignored_plain,
    ignored_with_reason,
    pass_plain,
    pass_prints,
    pass_status_zero,
    print_every_channel,
    print_invalid_utf8,
    print_then_fail,
    sleep_doc_kind,
    sleep_other_kind,
    sleep_unit_kind,
    thread_name_is_case_name,
    thread_pair_first,
    thread_pair_second,
};
static_assert(kiv::harness::is_sorted_and_unique(registry));

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
