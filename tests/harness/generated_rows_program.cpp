// Tables of generated rows. Every row prints the values its body was given
// and fails on purpose, so that e2e_generated_rows_test.py finds each row's
// values under its name; `combine3` takes a fixture.
#include <iostream>
#include <string>
#include <tuple>

#include "kiv/harness.h"
#include "kiv/harness/generators.h"

namespace {

namespace harness = kiv::harness;

kiv::harness::Outcome shown(const std::string& text) {
  std::cout << "got " << text << "\n";
  return harness::Outcome::failure("shown on purpose");
}

const harness::Registered values =
    harness::table("values", harness::values(7, -2, 40),
                   [](const int& row) { return shown(harness::diagnostic(row)); });

// Texts need quotes, so these rows are named by their index.
const harness::Registered words =
    harness::table("words", harness::values(std::string("a b"), std::string("c")),
                   [](const std::string& row) { return shown(harness::diagnostic(row)); });

// Two rows with one text are named by their index too.
const harness::Registered twice = harness::table(
    "twice", harness::values(1, 1), [](const int& row) { return shown(harness::diagnostic(row)); });

const harness::Registered range =
    harness::table("range", harness::range(1, 8, 3),
                   [](const int& row) { return shown(harness::diagnostic(row)); });

const harness::Registered down =
    harness::table("down", harness::range(3, 0, -2),
                   [](const int& row) { return shown(harness::diagnostic(row)); });

const harness::Registered boolean = harness::table(
    "boolean", harness::boolean(), [](const bool& row) { return shown(harness::diagnostic(row)); });

struct Offset {
  int offset = 100;
};

const harness::Registered combine3 = harness::table<Offset>(
    "combine3", harness::combine(harness::values(2, 3), harness::range(0, 3), harness::boolean()),
    [](Offset& fixture, const std::tuple<int, int, bool>& row) {
      const auto& [a, b, c] = row;
      return shown(std::to_string(a) + " " + std::to_string(b) + " " + (c ? "yes" : "no") + " " +
                   std::to_string(fixture.offset));
    });

// A written table beside them, passing.
struct Row {
  std::string_view name;
};
const Row rows[] = {{"one"}};
const harness::Registered written = harness::table("written", rows, [](const Row&) {});

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
