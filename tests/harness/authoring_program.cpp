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

const harness::Registered parse_number =
    harness::table("parse_number", numbers, [](const Number& row) {
      HARNESS_CONTEXT(row.text);
      harness::expect_eq(std::stoull(std::string(row.text)), row.value);
    });

struct Word {
  std::string name;
};
const std::array<Word, 2> words{Word{"first"}, Word{"second"}};

const harness::Registered ignored_table = harness::table("ignored_table", words, [](const Word&) {
                                            harness::fail("an ignored row ran");
                                          }).mark_ignored("rows share the table's settings");

// ---- context

const harness::Registered context_fails = harness::test("context_fails", [] {
  const harness::Context request("request", std::string("put"));
  for (int attempt = 0; attempt < 3; ++attempt) {
    HARNESS_CONTEXT(attempt);
    const harness::Context note("retrying after a refusal");
    harness::expect_lt(attempt, 2);
  }
});

const harness::Registered context_ends_with_its_scope_fails =
    harness::test("context_ends_with_its_scope_fails", [] {
      { const harness::Context gone("gone", 1); }
      harness::fail("no context left");
    });

// ---- continuing checks

const harness::Registered soft_several_fails = harness::test("soft_several_fails", [] {
  harness::soft_expect_eq(1 + 1, 3);
  HARNESS_SOFT_CHECK(std::string("kiv").empty());
  harness::soft_fail("a failure of its own");
  std::cout << "still running after three failures\n";
  harness::expect_eq(std::string("stop"), "here");
  std::cout << "never printed\n";
});

const harness::Registered soft_only_fails = harness::test("soft_only_fails", [] {
  harness::soft_expect_ne(4, 4);
  std::cout << "reached the end\n";
});

// ---- comparisons: each failing message, then each passing

const harness::Registered compare_each_fails = harness::test("compare_each_fails", [] {
  harness::soft_expect_ne(3, 3u);
  harness::soft_expect_lt(11, 10);
  harness::soft_expect_le(11, 10);
  harness::soft_expect_gt(-1, 0u);
  harness::soft_expect_ge(std::string("abc"), "abd");
  harness::soft_expect_near(0.1 + 0.2, 0.4, harness::absolute_tolerance(0.05));
  harness::soft_expect_near(100.0, 101.0, harness::relative_tolerance(0.001));
  harness::soft_expect_near(std::numeric_limits<double>::quiet_NaN(), 1.0,
                            harness::absolute_tolerance(1));
  harness::soft_expect_near(1.0, 1.0, harness::absolute_tolerance(-1));
  harness::soft_expect_contains("usage: tool put", "--help");
  harness::soft_expect_starts_with("usage: tool put", "error:");
  harness::soft_expect_ends_with("usage: tool put", "\n");
});

const harness::Registered compare_each_passes = harness::test("compare_each_passes", [] {
  harness::expect_eq(std::vector<int>{1, 2}, std::vector<int>{1, 2});
  harness::expect_ne(std::string("a"), "b");
  harness::expect_lt(-1, 0u);  // by value, whatever the signedness
  harness::expect_le(3, 3);
  harness::expect_gt(std::numeric_limits<unsigned long long>::max(), -1);
  harness::expect_ge(2.5, 2.5);
  harness::expect_near(0.1 + 0.2, 0.3, harness::absolute_tolerance(1e-12));
  harness::expect_near(1e9, 1e9 + 1, harness::relative_tolerance(1e-8));
  harness::expect_near(std::numeric_limits<double>::infinity(),
                       std::numeric_limits<double>::infinity(), harness::absolute_tolerance(0));
  harness::expect_contains("usage: tool put", "tool");
  harness::expect_starts_with("usage: tool put", "usage:");
  harness::expect_ends_with("usage: tool put", "put");
  harness::expect_contains("anything", "");
});

// ---- exceptions

void parse_count(std::string_view text) {
  if (text.empty()) throw std::invalid_argument("an empty count");
  if (text == "x") throw std::runtime_error("no such perch");
  if (text == "int") throw 7;
}

const harness::Registered throws_passes = harness::test("throws_passes", [] {
  harness::expect_throws<std::invalid_argument>([] { parse_count(""); });
  harness::expect_throws<std::logic_error>([] { parse_count(""); }, "empty");  // a base
  harness::expect_throws<int>([] { parse_count("int"); });
  harness::expect_no_throw([] { parse_count("1"); });
});

const harness::Registered throws_fails = harness::test("throws_fails", [] {
  harness::soft_expect_throws<std::invalid_argument>([] { parse_count("1"); });
  harness::soft_expect_throws<std::invalid_argument>([] { parse_count("x"); });
  harness::soft_expect_throws<std::invalid_argument>([] { parse_count("int"); });
  harness::soft_expect_throws<std::invalid_argument>([] { parse_count(""); }, "negative");
  harness::soft_expect_no_throw([] { parse_count("x"); });
});

// A failed check inside the call fails the case; it is not the call's
// exception.
const harness::Registered throws_check_inside_fails =
    harness::test("throws_check_inside_fails", [] {
      harness::expect_throws<std::exception>([] { harness::fail("checked inside the call"); });
    });

// ---- fixtures

// Says when it is made and destroyed; every case gets a fresh one.
struct Journal {
  Journal() { std::cout << "set up\n"; }
  ~Journal() { std::cout << "torn down\n"; }
  Journal(const Journal&) = delete;
  Journal& operator=(const Journal&) = delete;
  std::vector<std::string> entries;
};

const harness::Registered fixture_fresh_first =
    harness::test<Journal>("fixture_fresh_first", [](Journal& journal) {
      harness::expect_eq(journal.entries.size(), 0u);
      journal.entries.push_back("first");
    });

const harness::Registered fixture_fresh_second =
    harness::test<Journal>("fixture_fresh_second", [](Journal& journal) {
      harness::expect_eq(journal.entries.size(), 0u);
      journal.entries.push_back("second");
    });

const harness::Registered fixture_torn_down_fails =
    harness::test<Journal>("fixture_torn_down_fails", [](Journal& journal) {
      journal.entries.push_back("written");
      harness::expect_eq(journal.entries.size(), 2u);
      std::cout << "never printed\n";
    });

const harness::Registered fixture_rows =
    harness::table<Journal>("fixture_rows", words, [](Journal& journal, const Word& row) {
      harness::expect_eq(journal.entries.size(), 0u);
      journal.entries.push_back(row.name);
    });

// ---- child processes

const harness::Registered child_output_passes = harness::test("child_output_passes", [] {
  const harness::ChildResult child = harness::run_in_child([] {
    std::printf("printf\n");
    std::cout << "cout\n";
    std::cerr << "cerr\n";
    return 3;
  });
  harness::expect_eq(child.exit_status, std::optional<int>(3));
  harness::expect_eq(child.signal, std::nullopt);
  harness::expect_eq(child.out, "printf\ncout\n");
  harness::expect_eq(child.err, "cerr\n");
});

const harness::Registered death_passes = harness::test("death_passes", [] {
  harness::expect_death(
      [] {
        std::fputs("tree defect: command 'put', id 'mode'\n", stderr);
        std::abort();
      },
      "command 'put', id '[a-z]+'");
  harness::expect_death([] { std::exit(2); }, "");
});

const harness::Registered death_fails = harness::test("death_fails", [] {
  harness::soft_expect_death([] { std::cerr << "fine\n"; }, "fine");
  harness::soft_expect_death([] { throw std::runtime_error("escaped"); }, "");
  harness::soft_expect_death([] { std::abort(); }, "tree defect");
  harness::soft_expect_death([] { std::abort(); }, "(unclosed");
});

}  // namespace
