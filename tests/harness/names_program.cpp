// A table whose row names hold what a terminal would act on or hide: an
// erase sequence, a window title sequence, a right-to-left override, a line
// break and a Hangul filler. e2e_names_test.py runs it; the rows marked to
// fail do so, to show their names in the failure sections too.
#include <iostream>
#include <string_view>

#include "kiv/harness.h"

namespace {

struct Row {
  std::string_view name;
  bool fails;
};

const Row rows[] = {
    {"plain", false},
    {"erase\x1b[2J", true},
    {"title\x1b]0;owned\x07", false},
    {"flipped\xE2\x80\xAEtxt", true},
    {"two\nfake: test", true},
    {"filler\xE3\x85\xA4", false},
};

const kiv::harness::Registered names = kiv::harness::table("names", rows, [](const Row& row) {
  if (!row.fails) return kiv::harness::Outcome::success();
  std::cout << "the row ran\n";
  return kiv::harness::Outcome::failure("failed on purpose");
});

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
