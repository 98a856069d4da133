// The stop for reading a Result's alternative that it does not hold: a
// programming defect, reported like a broken tree.
#pragma once

#include <string_view>

namespace kiv::argparse::detail {

// Reports `read` ("value()", "error()") of a result that holds the other
// alternative on standard error and stops the program.
[[noreturn]] void result_defect(std::string_view read, std::string_view held);

}  // namespace kiv::argparse::detail
