// A count of the calls that changed a signal action, a thread's signal
// mask or a resource limit, so that thread mode can tell after each case,
// at the cost of one load, whether the case left anything to put back.
// The calls are counted by standing in for sigaction, signal,
// sigprocmask, pthread_sigmask, setrlimit and setrlimit64 (see
// stand_ins.h); what a case changes by a system call of its own, or by
// prlimit, is not counted.
#pragma once

#include <atomic>
#include <cstdint>
#include <optional>

#include "os/stand_ins.h"

namespace kiv::harness::detail {

// Read through setting_changes(); inline, as thread mode asks after every
// case.
extern std::atomic<std::uint64_t> counted_setting_changes;

// The calls counted so far; nothing when this build does not count them,
// and then whoever asks must look at the settings themselves.
inline std::optional<std::uint64_t> setting_changes() {
#ifdef KIV_HARNESS_STANDS_IN
  return counted_setting_changes.load(std::memory_order_relaxed);
#else
  return std::nullopt;
#endif
}

}  // namespace kiv::harness::detail
