// A stand-in for pthread_create (std::thread starts its threads through it)
// that gives each thread started during a thread-mode run an alternate
// signal stack of its own before the thread runs what it was started
// for, so that a stack overflow on a thread a case started is reported as
// a crash like any other, not a death without a report. Outside such a
// run, and where this build stands in for nothing (stand_ins.h), threads
// start as the C library starts them.
//
// The real pthread_create is found by name in the shared C library; a
// statically linked program has it under its versioned name, which only
// the link option -Wl,-u,__pthread_create_2_1 brings into a static link
// (the CMake target passes it to a program marked KIV_LINKS_STATICALLY, as
// kiv_start_fast marks its programs). A static link
// without it has no pthread_create at all: threads cannot start, and the
// first attempt says why on standard error.
#include "os/stand_ins.h"

#ifdef KIV_HARNESS_STANDS_IN

#include <dlfcn.h>
#include <pthread.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "os/alternate_stack.h"
#include "os/signal_guard_state.h"

using ThreadCreation = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

extern "C" int __pthread_create_2_1(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*)
    __attribute__((weak));

namespace kiv::harness::detail {
namespace {

ThreadCreation real_thread_creation() {
  static const ThreadCreation real = [] {
    if (__pthread_create_2_1 != nullptr) return &__pthread_create_2_1;
    const auto found = reinterpret_cast<ThreadCreation>(dlsym(RTLD_NEXT, "pthread_create"));
    if (found == nullptr) {
      static constexpr char why[] =
          "error: no thread can start: this statically linked program lacks the C library's "
          "pthread_create; link it with -Wl,-u,__pthread_create_2_1\n";
      [[maybe_unused]] const ssize_t written = write(STDERR_FILENO, why, sizeof why - 1);
    }
    return found;
  }();
  return real;
}

// What a new thread runs first, and its signal stack: mapped, not
// allocated, so that a thread that never allocates (the run's watch) sets
// up no memory arena of its own, not even to free it.
struct ThreadStart {
  void* (*routine)(void*);
  void* argument;
  alignas(16) char signal_stack[AlternateSignalStack::size];
};

ThreadStart* map_thread_start() {
  void* memory = mmap(nullptr, sizeof(ThreadStart), PROT_READ | PROT_WRITE,
                      MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  return memory == MAP_FAILED ? nullptr : static_cast<ThreadStart*>(memory);
}

struct Unmap {
  void operator()(ThreadStart* start) const { munmap(start, sizeof(ThreadStart)); }
};

void* start_with_signal_stack(void* start) {
  // Unmapped after the stack is given up, however the thread ends (a
  // return, pthread_exit or a cancellation, both of which unwind).
  const std::unique_ptr<ThreadStart, Unmap> owned(static_cast<ThreadStart*>(start));
  const AlternateSignalStack stack(owned->signal_stack);
  return owned->routine(owned->argument);
}

bool gives_signal_stacks() {
  const GuardState& state = guard_state;
  return state.armed.load() && state.catches_exits;
}

}  // namespace
}  // namespace kiv::harness::detail

extern "C" int pthread_create(pthread_t* thread, const pthread_attr_t* attributes,
                              void* (*routine)(void*), void* argument) noexcept {
  namespace detail = kiv::harness::detail;
  const ThreadCreation real = detail::real_thread_creation();
  if (real == nullptr) return EAGAIN;
  if (!detail::gives_signal_stacks()) return real(thread, attributes, routine, argument);
  detail::ThreadStart* start = detail::map_thread_start();
  if (start == nullptr) return real(thread, attributes, routine, argument);
  start->routine = routine;
  start->argument = argument;
  const int error = real(thread, attributes, &detail::start_with_signal_stack, start);
  if (error != 0) detail::Unmap()(start);
  return error;
}

#endif
