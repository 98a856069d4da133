/*
 * Looks a variable up at each call; one set to nothing gives an empty string, not nullopt.
 */
#include "config/environment.h"

#include <cstdlib>

namespace kiv::harness::detail {

Environment process_environment() {
  return [](std::string_view name) -> std::optional<std::string> {
    const char* value = std::getenv(std::string(name).c_str());
    if (value == nullptr) return std::nullopt;
    return std::string(value);
  };
}

}  // namespace kiv::harness::detail
