// The text of the system's errors and signals, as the harness's messages
// show them.
#pragma once

#include <string>

namespace kiv::harness::detail {

// "Broken pipe (os error 32)".
std::string describe_os_error(int error_number);

// "signal 11 (Segmentation fault)".
std::string describe_signal(int number);

}  // namespace kiv::harness::detail
