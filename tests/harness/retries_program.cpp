// Cases whose tries are counted, for the end-to-end test of retries
// (e2e_retries_test.py): each case adds one to a file of its own in the
// directory RETRY_TRIES_DIR names, so that the test knows how many times
// it ran, and decides by that count. A case that fails on its first try
// and passes on its second, one that fails every try, one that crashes or
// outlives its deadline on its first try, and cases of each kind (table,
// typed, added at run time) that ask for a retry themselves.
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/add_case.h"
#include "kiv/harness/typed_test.h"

namespace {

using namespace std::chrono_literals;

// This try's number: one more than the count in the case's file, which it
// then holds.
int this_try(std::string_view key) {
  const char* directory = std::getenv("RETRY_TRIES_DIR");
  if (directory == nullptr) return 1;
  const std::filesystem::path path = std::filesystem::path(directory) / key;
  int tries = 0;
  std::ifstream(path) >> tries;
  std::ofstream(path, std::ios::trunc) << ++tries << '\n';
  return tries;
}

const kiv::harness::Registered passes_first =
    kiv::harness::test("passes_first", [] { this_try("passes_first"); });

const kiv::harness::Registered flaky = kiv::harness::test("flaky", [] {
  const int tries = this_try("flaky");
  kiv::harness::require_eq(tries, 2);
});

const kiv::harness::Registered always_fails = kiv::harness::test("always_fails", [] {
  const int tries = this_try("always_fails");
  kiv::harness::require_eq(tries, 0);
});

// SIGABRT on the first try, which ends the run in thread mode.
const kiv::harness::Registered crashes_then_passes = kiv::harness::test("crashes_then_passes", [] {
  if (this_try("crashes_then_passes") == 1) std::abort();
});

// Far over the deadline the test sets, on the first try.
const kiv::harness::Registered times_out_then_passes =
    kiv::harness::test("times_out_then_passes", [] {
      if (this_try("times_out_then_passes") == 1) std::this_thread::sleep_for(60s);
    });

// Says that it runs in the file RETRY_RUNNING_FILE names, then waits for
// the signal the test sends; fails every try after the first.
const kiv::harness::Registered waits = kiv::harness::test("waits_for_a_signal", [] {
  if (this_try("waits_for_a_signal") > 1) kiv::harness::require_eq(1, 2);
  if (const char* path = std::getenv("RETRY_RUNNING_FILE")) std::ofstream(path) << "running\n";
  std::this_thread::sleep_for(60s);
});

// Fails every try, which is what it expects: never run again.
const kiv::harness::Registered expected_to_fail = kiv::harness::test("expected_to_fail", [] {
                                                    this_try("expected_to_fail");
                                                    kiv::harness::require_eq(1, 2);
                                                  }).expect_failure();

const kiv::harness::Registered skips = kiv::harness::test("skips", [] {
  this_try("skips");
  kiv::harness::skip("no device here");
});

// Each kind of case with a retry of its own.
const kiv::harness::Registered own_retry = kiv::harness::test("own::test", [] {
                                             kiv::harness::require_eq(this_try("own_test"), 2);
                                           }).with_retries(1);

struct Row {
  std::string_view name;
};
const std::vector<Row> rows{{"row"}};
const kiv::harness::Registered own_table =
    kiv::harness::table("own::table", rows, [](const Row& row) {
      kiv::harness::require_eq(this_try("own_table_" + std::string(row.name)), 2);
    }).with_retries(1);

const kiv::harness::Registered own_typed = kiv::harness::typed_test<int>("own::typed", []<class T> {
                                             kiv::harness::require_eq(this_try("own_typed"), 2);
                                           }).with_retries(1);

}  // namespace

int main(int argc, char** argv) {
  kiv::harness::add_case("own::added", [] {
    kiv::harness::require_eq(this_try("own_added"), 2);
  }).with_retries(1);
  // RETRY_NEGATIVE: a count the run refuses before any case runs.
  if (std::getenv("RETRY_NEGATIVE") != nullptr) {
    kiv::harness::add_case("own::negative", [] { this_try("own_negative"); }).with_retries(-1);
  }
  return kiv::harness::run(argc, argv, {});
}
