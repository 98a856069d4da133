// The stop for reading parse matches wrongly: a programming defect. Internal.
#pragma once

#include <string_view>

namespace kiv::argparse::detail {

// Reports the wrong read on standard error and stops the program.
[[noreturn]] void read_defect(std::string_view command, std::string_view id, std::string_view rule);

}  // namespace kiv::argparse::detail
