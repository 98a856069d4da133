// Naming threads after the case they run, for whoever looks at the
// process's threads (ps, top, a debugger).
#pragma once

#include <pthread.h>

#include <string>
#include <string_view>

namespace kiv::harness::detail {

// Linux keeps 15 bytes of a thread name; longer names are cut there, or
// earlier so as not to split a UTF-8 character. Naming the calling thread
// is one system call.
void name_this_thread(std::string_view name);
// Another thread of this process: a few system calls, worth it for a case
// that runs long enough for its name to be seen.
void name_thread(pthread_t thread, std::string_view name);
// The name a thread of this process has now; empty when it cannot be read.
std::string thread_name(pthread_t thread);

}  // namespace kiv::harness::detail
