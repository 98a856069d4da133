// The width of the terminal a descriptor writes to, asked anew each time
// so that a resized window is followed.
#pragma once

#include <cstddef>
#include <optional>

namespace kiv::harness::detail {

// Columns of the terminal behind `descriptor`; empty when it is no
// terminal or does not say.
std::optional<std::size_t> terminal_columns(int descriptor);

}  // namespace kiv::harness::detail
