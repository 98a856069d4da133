#include "os/standard_streams.h"

#include <ostream>

#if defined(__GLIBCXX__)
// libstdc++ sets the streams up when a file that includes <iostream>
// starts (each such file holds a std::ios_base::Init) and counts those
// set-ups. Named weakly, by their symbols, the streams bring no set-up
// into a program: the count stays 0 until a set-up has run. A shared
// libstdc++ does not show the count; there the streams are set up here,
// as <iostream> would.
namespace kiv::harness::detail::libstdcxx {
extern std::ostream cout_object __asm__("_ZSt4cout") __attribute__((weak));
extern std::ostream cerr_object __asm__("_ZSt4cerr") __attribute__((weak));
extern std::ostream clog_object __asm__("_ZSt4clog") __attribute__((weak));
extern int set_ups __asm__("_ZNSt8ios_base4Init11_S_refcountE") __attribute__((weak));
}  // namespace kiv::harness::detail::libstdcxx
#else
#include <iostream>
#endif

namespace kiv::harness::detail {

const StandardStreams* standard_streams() {
#if defined(__GLIBCXX__)
  namespace lib = libstdcxx;
  if (&lib::set_ups != nullptr) {
    if (__atomic_load_n(&lib::set_ups, __ATOMIC_ACQUIRE) <= 0) return nullptr;
  } else {
    static const std::ios_base::Init set_up;
  }
  static const StandardStreams streams{lib::cout_object, lib::cerr_object, lib::clog_object};
#else
  static const StandardStreams streams{std::cout, std::cerr, std::clog};
#endif
  return &streams;
}

}  // namespace kiv::harness::detail
