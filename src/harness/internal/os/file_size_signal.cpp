/*
 * Swaps the action of SIGXFSZ for an empty handler and keeps the former one in file-wide state;
 * the other two functions do nothing unless that swap succeeded.
 */
#include "os/file_size_signal.h"

#include <csignal>

namespace kiv::harness::detail {
namespace {

struct sigaction sigxfsz_before {};
bool sigxfsz_replaced = false;

void on_file_size_signal(int /*number*/) {}

struct sigaction survival() {
  struct sigaction action {};
  action.sa_handler = &on_file_size_signal;
  // A slow call that the signal interrupts is resumed where possible, rather than failing with
  // EINTR.
  action.sa_flags = SA_RESTART;
  sigemptyset(&action.sa_mask);
  return action;
}

}  // namespace

void survive_file_size_limit() {
  struct sigaction before {};
  if (sigaction(SIGXFSZ, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  const struct sigaction action = survival();
  sigxfsz_replaced = sigaction(SIGXFSZ, &action, &sigxfsz_before) == 0;
}

void keep_surviving_file_size_limit() {
  if (!sigxfsz_replaced) return;
  struct sigaction now {};
  // Still in place, so nothing is installed again.
  if (sigaction(SIGXFSZ, nullptr, &now) == 0 && now.sa_handler == &on_file_size_signal) return;
  const struct sigaction action = survival();
  sigaction(SIGXFSZ, &action, nullptr);
}

void restore_file_size_signal() {
  if (sigxfsz_replaced) sigaction(SIGXFSZ, &sigxfsz_before, nullptr);
}

}  // namespace kiv::harness::detail
