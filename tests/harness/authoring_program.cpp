// A test program written the way the harness's authoring guide shows:
// self-registered cases in two files mixed with a constant registry, table
// cases, context, continuing checks, every comparison, exception checks,
// fixtures and child processes. e2e_authoring_test.py runs it; the cases
// whose names say `fails` fail on purpose, to show their reports.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <limits>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/child_process.h"

namespace {

// ---- table cases

struct Number {
  std::string_view name;
  std::string_view text;
  unsigned long long value;
};

// "ten" is wrong on purpose: its row fails and the others pass.
const std::vector<Number> numbers{
    {"zero", "0", 0},
    {"seven", "7", 7},
    {"ten", "10", 11},
};

// The table hands the body one row at a time, so each row passes or fails by itself.
const kiv::harness::Registered parse_number =
    kiv::harness::table("parse_number", numbers, [](const Number& row) {
      KIV_CONTEXT(row.text);
      // std::stoull takes a std::string, hence the copy of the view. Its result has the type of
      // `value`, so like is compared with like: row "ten" parses to 10 and is held against 11.
      kiv::harness::require_eq(std::stoull(std::string(row.text)), row.value);
    });

struct Word {
  std::string name;
};
// Two tables below share these rows, so a change here changes the cases of both. The array has
// static storage because rows are read when the run starts, long after this initialisation.
const std::array<Word, 2> words{Word{"first"}, Word{"second"}};

const kiv::harness::Registered ignored_table =
    kiv::harness::table("ignored_table", words, [](const Word&) {
      // Fails on purpose if reached, so a row that runs despite the mark shows up as a failure.
      kiv::harness::fail("an ignored row ran");
    }).mark_ignored("rows share the table's settings");

// ---- context

const kiv::harness::Registered context_fails = kiv::harness::test("context_fails", [] {
  // Lives until the body ends, so it covers every attempt; the two contexts inside the loop are
  // made anew and dropped on each pass.
  const kiv::harness::Context request("request", std::string("put"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    KIV_CONTEXT(attempt);
    const kiv::harness::Context note("retrying after a refusal");
    // Attempts 0 and 1 pass. Attempt 2 fails, since 2 is not less than 2, while the request, the
    // attempt and the note are all still in scope.
    kiv::harness::require_lt(attempt, 2);
  }
});

const kiv::harness::Registered context_ends_with_its_scope_fails =
    kiv::harness::test("context_ends_with_its_scope_fails", [] {
      { const kiv::harness::Context gone("gone", 1); }
      // The inner braces have already destroyed `gone`, so the report of this failure must not
      // mention it.
      kiv::harness::fail("no context left");
    });

// ---- continuing checks

const kiv::harness::Registered soft_several_fails = kiv::harness::test("soft_several_fails", [] {
  // The check_ forms record a failure and let the body go on, as add_failure does; this one
  // compares 2 with 3.
  kiv::harness::check_eq(1 + 1, 3);
  KIV_CHECK(std::string("kiv").empty());
  kiv::harness::add_failure("a failure of its own");
  std::cout << "still running after three failures\n";
  // The fourth failure, and the first from a require_ form: it ends the body, so the print after
  // it is not reached.
  kiv::harness::require_eq(std::string("stop"), "here");
  std::cout << "never printed\n";
});

// With no require_ form the body runs to its end, and the recorded failure alone must fail the
// case.
const kiv::harness::Registered soft_only_fails = kiv::harness::test("soft_only_fails", [] {
  kiv::harness::check_ne(4, 4);
  std::cout << "reached the end\n";
});

// ---- comparisons: each failing message, then each passing

const kiv::harness::Registered compare_each_fails = kiv::harness::test("compare_each_fails", [] {
  kiv::harness::check_ne(3, 3u);
  kiv::harness::check_lt(11, 10);
  kiv::harness::check_le(11, 10);
  // The built-in comparison would convert -1 to a huge unsigned number and find it greater than 0.
  // Compared by value it is not, so the check fails.
  kiv::harness::check_gt(-1, 0u);
  kiv::harness::check_ge(std::string("abc"), "abd");
  kiv::harness::check_near(0.1 + 0.2, 0.4, kiv::harness::absolute_tolerance(0.05));
  // The distance is 1, while a thousandth of either number is only about 0.1.
  kiv::harness::check_near(100.0, 101.0, kiv::harness::relative_tolerance(0.001));
  // A NaN is near nothing: every ordered comparison with it is false, however wide the tolerance.
  kiv::harness::check_near(std::numeric_limits<double>::quiet_NaN(), 1.0,
                           kiv::harness::absolute_tolerance(1));
  // The two values are equal, so only the negative tolerance can make this fail.
  kiv::harness::check_near(1.0, 1.0, kiv::harness::absolute_tolerance(-1));
  kiv::harness::check_contains("usage: tool put", "--help");
  kiv::harness::check_starts_with("usage: tool put", "error:");
  kiv::harness::check_ends_with("usage: tool put", "\n");
});

const kiv::harness::Registered compare_each_passes = kiv::harness::test("compare_each_passes", [] {
  kiv::harness::require_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2});
  kiv::harness::require_ne(std::string("a"), "b");
  kiv::harness::require_lt(-1, 0u);  // by value, whatever the signedness
  kiv::harness::require_le(3, 3);
  // Converted to unsigned, -1 would equal this maximum and the comparison would fail; by value it
  // passes.
  kiv::harness::require_gt(std::numeric_limits<unsigned long long>::max(), -1);
  kiv::harness::require_ge(2.5, 2.5);
  // In binary floating point 0.1 + 0.2 misses 0.3 by about 6e-17, so exact equality would fail
  // here.
  kiv::harness::require_near(0.1 + 0.2, 0.3, kiv::harness::absolute_tolerance(1e-12));
  // The distance is 1 and the tolerance allows about 1e9 * 1e-8 = 10.
  kiv::harness::require_near(1e9, 1e9 + 1, kiv::harness::relative_tolerance(1e-8));
  // Infinity minus infinity is NaN, so a test of the difference alone would reject these equal
  // values.
  kiv::harness::require_near(std::numeric_limits<double>::infinity(),
                             std::numeric_limits<double>::infinity(),
                             kiv::harness::absolute_tolerance(0));
  kiv::harness::require_contains("usage: tool put", "tool");
  kiv::harness::require_starts_with("usage: tool put", "usage:");
  kiv::harness::require_ends_with("usage: tool put", "put");
  kiv::harness::require_contains("anything", "");
});

// ---- exceptions

void parse_count(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("an empty count");
  if (text == "x") throw std::runtime_error("no such perch");
  // An int has no std::exception base and no message, which tests the checks on a thrown value of
  // another kind.
  if (text == "int") throw 7;
}

const kiv::harness::Registered throws_passes = kiv::harness::test("throws_passes", [] {
  kiv::harness::require_throws<std::invalid_argument>([] { parse_count(""); });
  // std::invalid_argument derives from std::logic_error, and its message "an empty count" contains
  // the text asked for.
  kiv::harness::require_throws<std::logic_error>([] { parse_count(""); }, "empty");  // a base
  kiv::harness::require_throws<int>([] { parse_count("int"); });
  kiv::harness::require_no_throw([] { parse_count("1"); });
});

const kiv::harness::Registered throws_fails = kiv::harness::test("throws_fails", [] {
  // In turn: nothing is thrown, an unrelated standard exception, an int, the right type with
  // another message, and a throw where none is allowed.
  kiv::harness::check_throws<std::invalid_argument>([] { parse_count("1"); });
  kiv::harness::check_throws<std::invalid_argument>([] { parse_count("x"); });
  kiv::harness::check_throws<std::invalid_argument>([] { parse_count("int"); });
  kiv::harness::check_throws<std::invalid_argument>([] { parse_count(""); }, "negative");
  kiv::harness::check_no_throw([] { parse_count("x"); });
});

// A failed check inside the call fails the case; it is not the call's
// exception.
const kiv::harness::Registered throws_check_inside_fails =
    kiv::harness::test("throws_check_inside_fails", [] {
      kiv::harness::require_throws<std::exception>(
          [] { kiv::harness::fail("checked inside the call"); });
    });

// ---- fixtures

// Says when it is made and destroyed; every case gets a fresh one.
struct Journal {
  Journal() { std::cout << "set up\n"; }
  ~Journal() { std::cout << "torn down\n"; }
  // Without copies, one fixture prints exactly one "set up" and one "torn down"; bodies therefore
  // take it by reference.
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  std::vector<std::string> entries;
};

const kiv::harness::Registered fixture_fresh_first =
    kiv::harness::test<Journal>("fixture_fresh_first", [](Journal& journal) {
      // Both fresh cases check for an empty journal before adding an entry, so a shared journal
      // would fail whichever ran second.
      kiv::harness::require_eq(journal.entries.size(), 0u);
      journal.entries.push_back("first");
    });

const kiv::harness::Registered fixture_fresh_second =
    kiv::harness::test<Journal>("fixture_fresh_second", [](Journal& journal) {
      kiv::harness::require_eq(journal.entries.size(), 0u);
      journal.entries.push_back("second");
    });

const kiv::harness::Registered fixture_torn_down_fails =
    kiv::harness::test<Journal>("fixture_torn_down_fails", [](Journal& journal) {
      journal.entries.push_back("written");
      // One entry is not two, so the body stops here; the journal's destructor must still run on
      // this path.
      kiv::harness::require_eq(journal.entries.size(), 2u);
      std::cout << "never printed\n";
    });

const kiv::harness::Registered fixture_rows =
    kiv::harness::table<Journal>("fixture_rows", words, [](Journal& journal, const Word& row) {
      // Holds for each row: if the rows shared a journal, the second would find "first" in it.
      kiv::harness::require_eq(journal.entries.size(), 0u);
      journal.entries.push_back(row.name);
    });

// ---- child processes

const kiv::harness::Registered child_output_passes = kiv::harness::test("child_output_passes", [] {
  // The value returned becomes the child's exit status. Nothing here flushes, so text still
  // buffered must be written out before the child ends.
  const kiv::harness::ChildResult child = kiv::harness::run_in_child([] {
    std::printf("printf\n");
    std::cout << "cout\n";
    std::cerr << "cerr\n";
    return 3;
  });
  kiv::harness::require_eq(child.exit_status, std::optional<int>(3));
  // A child that exits by itself has a status and no signal.
  kiv::harness::require_eq(child.signal, std::nullopt);
  kiv::harness::require_eq(child.out, "printf\ncout\n");
  kiv::harness::require_eq(child.err, "cerr\n");
});

const kiv::harness::Registered death_passes = kiv::harness::test("death_passes", [] {
  kiv::harness::require_death(
      [] {
        std::fputs("tree defect: command 'put', id 'mode'\n", stderr);
        std::abort();
      },
      "command 'put', id '[a-z]+'");
  // Ending with a nonzero status counts as a death too, not only a signal such as the one from
  // abort.
  kiv::harness::require_death([] { std::exit(2); }, "");
});

const kiv::harness::Registered death_fails = kiv::harness::test("death_fails", [] {
  // In turn: a call that returns although its text matches, an exception that leaves the call, a
  // death without the expected text, and a pattern that is no valid regular expression.
  kiv::harness::check_death([] { std::cerr << "fine\n"; }, "fine");
  kiv::harness::check_death([] { throw std::runtime_error("escaped"); }, "");
  kiv::harness::check_death([] { std::abort(); }, "tree defect");
  kiv::harness::check_death([] { std::abort(); }, "(unclosed");
});

}  // namespace
