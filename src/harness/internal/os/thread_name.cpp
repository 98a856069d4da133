#include "os/thread_name.h"

#include <pthread.h>

#include <string>

namespace kiv::harness::detail {

void name_this_thread(std::string_view name) {
  constexpr std::size_t kept_bytes = 15;
  std::size_t length = std::min(name.size(), kept_bytes);
  if (length < name.size()) {
    // Back off from UTF-8 continuation bytes to a character boundary.
    while (length > 0 && (static_cast<unsigned char>(name[length]) & 0xC0u) == 0x80u) --length;
  }
  const std::string kept(name.substr(0, length));
  pthread_setname_np(pthread_self(), kept.c_str());
}

}  // namespace kiv::harness::detail
