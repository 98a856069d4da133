#include "os/thread_name.h"

#include "kiv/text/utf8.h"

namespace kiv::harness::detail {
namespace {

// The name as Linux keeps it: 15 bytes, not cut inside a character.
std::string kept_name(std::string_view name) {
  constexpr std::size_t kept_bytes = 15;
  if (name.size() <= kept_bytes) return std::string(name);
  return std::string(text::utf8_prefix(name, kept_bytes));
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
