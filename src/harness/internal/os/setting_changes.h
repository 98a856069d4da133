// A count of the calls that changed a signal action, a thread's signal
// mask or a resource limit, so that thread mode can tell after each case,
// at the cost of one load, whether the case left anything to put back.
// The calls are counted by standing in for sigaction, signal,
// sigprocmask, pthread_sigmask, setrlimit and setrlimit64 (see
// stand_ins.h); what a case changes by a system call of its own, or by
// prlimit, is not counted.
#pragma once

#include <cstdint>
#include <optional>

namespace kiv::harness::detail {

// The calls counted so far; nothing when this build does not count them,
// and then whoever asks must look at the settings themselves.
std::optional<std::uint64_t> setting_changes();

}  // namespace kiv::harness::detail
