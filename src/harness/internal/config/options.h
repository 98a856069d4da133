// The test program's command line and its --help, both made from the
// option table (config/option_table.h).
#pragma once

#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "config/harness_error.h"
#include "config/settings.h"

namespace kiv::harness::detail {

// `args` excludes the program path. `unstable_mode` is whether -Z may be
// given at all. With -h or --help only the syntax and -Z are checked. Sets
// the members that options bind; the rest keep their defaults.
std::variant<Settings, HarnessError> parse_command_line(std::span<const std::string_view> args,
                                                        bool unstable_mode);

std::string help_text(std::string_view program);

}  // namespace kiv::harness::detail
