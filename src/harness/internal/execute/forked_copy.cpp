#include "execute/forked_copy.h"

#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <string_view>

namespace kiv::harness::detail {
namespace {

// Set in the child of a fork; read after each case, on any worker thread.
std::atomic<bool> forked_copy{false};
static_assert(std::atomic<bool>::is_always_lock_free);

void note_forked_copy() {
  forked_copy.store(true, std::memory_order_relaxed);
}

}  // namespace

void watch_for_forked_copies() {
  // Registered once for the process (a handler cannot be taken back); a
  // process forked from this one has it too.
  static const bool registered = pthread_atfork(nullptr, nullptr, note_forked_copy) == 0;
  static_cast<void>(registered);
  forked_copy.store(false, std::memory_order_relaxed);
}

void end_if_forked_copy(const Execution& ended) {
  if (!forked_copy.load(std::memory_order_relaxed)) return;
  if (ended.failed) {
    // Written straight to the descriptor: the copy's buffered output is
    // the original's too, and must not be written twice.
    const std::string text =
        "note: a process that the case forked returned from the case, and failed:\n" + ended.report;
    for (std::string_view rest = text; !rest.empty();) {
      const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
  _exit(ended.failed ? 1 : 0);
}

}  // namespace kiv::harness::detail
