// A text a case gives the harness to show as it is written, such as a
// message given to fail() or a context's note: escaped so that it cannot
// move the terminal, its layout kept.
#pragma once

#include <string>
#include <string_view>

namespace kiv::harness::detail {

// `text` with every character that does not print escaped by the text
// core's rule (\u{1b}, \r, \xNN for a byte that is no UTF-8), but its line
// breaks, tabs, quotes and backslashes kept: they are the text's own
// layout, and it may already hold values in their diagnostic form.
std::string own_text(std::string_view text);

}  // namespace kiv::harness::detail
