// How many columns of a terminal a text takes, and the text cut to fit a
// number of columns: for a line that must never wrap.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

// The columns `text` takes: a wide East Asian character or emoji two, a
// combining mark none, anything else one. `text` is printable UTF-8, as the
// escaping of outside text leaves it; a byte that is not UTF-8 counts one.
std::size_t display_columns(std::string_view text);

// The longest start of `text` that takes at most `columns`, cut between
// whole characters.
std::string_view cut_to_columns(std::string_view text, std::size_t columns);

}  // namespace kiv::harness::detail
