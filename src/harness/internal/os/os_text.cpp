/*
 * Puts the number beside the C library's wording, so an error or signal without a known name can
 * still be told apart.
 */
#include "os/os_text.h"

#include <cstring>

namespace kiv::harness::detail {

std::string describe_os_error(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

std::string describe_signal(int number) {
  const char* name = strsignal(number);
  return "signal " + std::to_string(number) + " (" + (name != nullptr ? name : "unknown") + ")";
}

}  // namespace kiv::harness::detail
