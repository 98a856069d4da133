#include "os/broken_pipe.h"

#include <csignal>

namespace kiv::harness::detail {
namespace {

struct sigaction sigpipe_before {};
bool sigpipe_replaced = false;

}  // namespace

void ignore_broken_pipes() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigpipe_replaced = sigaction(SIGPIPE, &ignore, &sigpipe_before) == 0;
}

void restore_broken_pipes() {
  if (sigpipe_replaced) sigaction(SIGPIPE, &sigpipe_before, nullptr);
}

}  // namespace kiv::harness::detail
