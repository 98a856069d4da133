// The stop for a broken command tree: a programming defect, never a ParseError.
#pragma once

#include <string_view>

namespace kiv::argparse::detail {

// Reports a broken tree on standard error and stops the program. Deliberately
// not constexpr: reaching it while evaluating a constant is a compile error,
// so a broken constant tree does not compile. `command` is empty for a defect
// found in an argument before it belongs to a command.
[[noreturn]] void tree_defect(std::string_view command, std::string_view id, std::string_view rule);

}  // namespace kiv::argparse::detail
