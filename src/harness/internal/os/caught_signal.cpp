#include "os/caught_signal.h"

#include "os/os_text.h"

namespace kiv::harness::detail {

std::string what_ended(const CaughtSignal& caught) {
  if (caught.crash) return "received " + describe_signal(caught.number);
  if (caught.exit_status) return "exited with status " + std::to_string(*caught.exit_status);
  return "called quick_exit";
}

}  // namespace kiv::harness::detail
