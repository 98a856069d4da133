// Registrations that the harness refuses before any case runs: a name
// given twice (once in the constant registry, once registered) and, when
// the program is asked to add it, a table row without a name.
#include <array>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "kiv/harness.h"

namespace {

constexpr std::array registry{kiv::harness::test("twice", [] {})};

const kiv::harness::Registered twice_again = kiv::harness::test("twice", [] {});

struct Row {
  std::string_view name;
};
std::vector<Row> rows{{"named"}};

const kiv::harness::Registered rows_table = kiv::harness::table("rows", rows, [](const Row&) {});

}  // namespace

int main(int argc, char** argv) {
  // Rows are read when the run starts, so main may still add one.
  if (std::getenv("ADD_UNNAMED_ROW") != nullptr) rows.push_back({""});
  return kiv::harness::run(argc, argv, registry);
}
