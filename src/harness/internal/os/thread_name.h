// Naming the calling thread after the case it runs.
#pragma once

#include <string_view>

namespace kiv::harness::detail {

// Linux keeps 15 bytes of a thread name; longer names are cut there, or
// earlier so as not to split a UTF-8 character.
void name_this_thread(std::string_view name);

}  // namespace kiv::harness::detail
