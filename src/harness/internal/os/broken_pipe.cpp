/*
 * Swaps SIGPIPE's action for SIG_IGN and keeps the old one in file-level state; the other two
 * functions do nothing unless that swap succeeded.
 */
#include "os/broken_pipe.h"

#include <csignal>

namespace kiv::harness::detail {
namespace {

struct sigaction sigpipe_before {};
bool sigpipe_replaced = false;

struct sigaction ignoring() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  return ignore;
}

}  // namespace

void ignore_broken_pipes() {
  const struct sigaction ignore = ignoring();
  sigpipe_replaced = sigaction(SIGPIPE, &ignore, &sigpipe_before) == 0;
}

void keep_ignoring_broken_pipes() {
  struct sigaction now {};
  if (!sigpipe_replaced || (sigaction(SIGPIPE, nullptr, &now) == 0 && now.sa_handler == SIG_IGN)) {
    return;
  }
  const struct sigaction ignore = ignoring();
  // The old action is not asked for here: storing it would overwrite `sigpipe_before` with what
  // the case installed.
  sigaction(SIGPIPE, &ignore, nullptr);
}

void restore_broken_pipes() {
  if (sigpipe_replaced) sigaction(SIGPIPE, &sigpipe_before, nullptr);
}

}  // namespace kiv::harness::detail
