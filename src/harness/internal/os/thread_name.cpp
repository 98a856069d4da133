#include "os/thread_name.h"

#include <algorithm>

namespace kiv::harness::detail {
namespace {

// The name as Linux keeps it.
std::string kept_name(std::string_view name) {
  constexpr std::size_t kept_bytes = 15;
  std::size_t length = std::min(name.size(), kept_bytes);
  if (length < name.size()) {
    // Back off from UTF-8 continuation bytes to a character boundary.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u) --length;
  }
  return std::string(name.substr(0, length));
}

}  // namespace

void name_this_thread(std::string_view name) {
  name_thread(pthread_self(), name);
}

void name_thread(pthread_t thread, std::string_view name) {
  pthread_setname_np(thread, kept_name(name).c_str());
}

std::string thread_name(pthread_t thread) {
  char name[16]{};
  if (pthread_getname_np(thread, name, sizeof name) != 0) return {};
  return name;
}

}  // namespace kiv::harness::detail
