// Sections end to end: each case writes what runs on each pass to the file
// SECTIONS_LOG names (appended to, so that every process of the process
// modes and every fresh process of a death check adds to the same file),
// one line "CASE: WHAT" at a time.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kiv/harness.h"
#include "kiv/harness/death_checks.h"
#include "kiv/harness/section.h"
#include "kiv/harness/typed_test.h"

namespace {

void log(std::string_view test, std::string_view what) {
  const char* const path = std::getenv("SECTIONS_LOG");
  if (path == nullptr) return;
  const std::string line = std::string(test) + ": " + std::string(what) + "\n";
  const int file = open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
  if (file < 0) std::abort();
  const bool whole = write(file, line.data(), line.size()) == static_cast<ssize_t>(line.size());
  close(file);
  if (!whole) std::abort();
}

const kiv::harness::Registered one_level = kiv::harness::test("one_level", [] {
  log("one_level", "set-up");
  KIV_SECTION("a") {
    log("one_level", "a");
  }
  KIV_SECTION("b") {
    log("one_level", "b");
  }
  KIV_SECTION("c") {
    log("one_level", "c");
  }
  log("one_level", "tail");
});

const kiv::harness::Registered nested = kiv::harness::test("nested", [] {
  log("nested", "set-up");
  KIV_SECTION("outer") {
    log("nested", "outer");
    KIV_SECTION("x") {
      log("nested", "outer > x");
    }
    KIV_SECTION("y") {
      log("nested", "outer > y");
    }
    log("nested", "outer tail");
  }
  KIV_SECTION("z") {
    log("nested", "z");
  }
});

// A continuing check fails in one leaf; the leaf after it starts with no
// failure of its own.
const kiv::harness::Registered failing_leaf = kiv::harness::test("failing_leaf", [] {
  KIV_SECTION("passes") {
    log("failing_leaf", "passes");
  }
  KIV_SECTION("fails") {
    kiv::harness::check_eq(1 + 1, 3);
    log("failing_leaf",
        kiv::harness::current_case_failed() ? "fails: failed so far" : "fails: not failed");
  }
  KIV_SECTION("after") {
    log("failing_leaf",
        kiv::harness::current_case_failed() ? "after: failed so far" : "after: not failed");
  }
});

// The example of the guide: a stopping check in a nested leaf.
const kiv::harness::Registered stack = kiv::harness::test("stack", [] {
  std::vector<int> items{1, 2};
  KIV_SECTION("push") {
    items.push_back(3);
    KIV_SECTION("then pop") {
      items.pop_back();
      kiv::harness::require_eq(items.size(), std::size_t{3});
      log("stack", "then pop: past the failed check");
    }
    KIV_SECTION("then clear") {
      items.clear();
      log("stack", "then clear");
    }
  }
  KIV_SECTION("it's empty") {
    items.clear();
    kiv::harness::require(!items.empty(), "no items");
  }
  log("stack", "tail");
});

const kiv::harness::Registered skipped_leaf = kiv::harness::test("skipped_leaf", [] {
  KIV_SECTION("runs") {
    log("skipped_leaf", "runs");
  }
  KIV_SECTION("skips") {
    log("skipped_leaf", "skips");
    kiv::harness::skip("not on this machine");
  }
  KIV_SECTION("runs too") {
    log("skipped_leaf", "runs too");
  }
  log("skipped_leaf", "tail");
});

// Two rows of a loop share one section: it runs once, for the first.
const kiv::harness::Registered loop = kiv::harness::test("loop", [] {
  for (const char* row : {"first", "second"}) {
    KIV_SECTION("row") {
      log("loop", row);
    }
  }
  KIV_SECTION("other") {
    log("loop", "other");
  }
});

// One name at two places: two sections.
const kiv::harness::Registered one_name_twice = kiv::harness::test("one_name_twice", [] {
  KIV_SECTION("same") {
    log("one_name_twice", "first place");
  }
  KIV_SECTION("same") {
    log("one_name_twice", "second place");
  }
});

struct Reading {
  std::string_view name;
  int value;
};
const std::vector<Reading> readings{{"one", 1}, {"two", 2}};

const kiv::harness::Registered rows = kiv::harness::table("rows", readings, [](const Reading& row) {
  const std::string test = "rows::" + std::string(row.name);
  log(test, "set-up");
  KIV_SECTION("p") {
    log(test, "p");
  }
  KIV_SECTION("q") {
    log(test, "q");
  }
});

struct Counter {
  Counter() { log("fixture", "made"); }
  int count = 0;
};

const kiv::harness::Registered fixture =
    kiv::harness::test<Counter>("fixture", [](Counter& counter) {
      kiv::harness::require_eq(counter.count, 0);  // fresh on every pass
      ++counter.count;
      KIV_SECTION("s1") {
        log("fixture", "s1");
      }
      KIV_SECTION("s2") {
        log("fixture", "s2");
      }
    });

const kiv::harness::Registered typed = kiv::harness::typed_test<int, char>("typed", []<class T> {
  const std::string test = sizeof(T) == 1 ? "typed<char>" : "typed<int>";
  KIV_SECTION("m") {
    log(test, "m");
  }
  KIV_SECTION("n") {
    log(test, "n");
  }
});

// A second thread runs while the death check does, so that the call runs
// in a fresh process of the program, which must take the same sections.
const kiv::harness::Registered death = kiv::harness::test("death", [] {
  log("death", "set-up");
  KIV_SECTION("lives") {
    log("death", "lives");
  }
  KIV_SECTION("dies") {
    KIV_SECTION("first") {
      log("death", "dies > first");
    }
    KIV_SECTION("second") {
      std::atomic<bool> done{false};
      std::thread busy([&] {
        while (!done.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      });
      kiv::harness::check_death(
          [] {
            log("death", "the call");
            std::abort();
          },
          "");
      done.store(true);
      busy.join();
      log("death", "dies > second");
    }
  }
});

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
