// Whether this build stands in for a few functions of the C library (the
// calls that change signal settings and resource limits, and
// pthread_create) to learn of what a thread-mode case does. Only with
// glibc, whose functions of those names the stand-ins follow, and not
// under AddressSanitizer or ThreadSanitizer, which stand in for the same
// functions themselves; there the harness looks instead of being told.
#pragma once

#include <cstddef>  // the C library's own macros, such as __GLIBC__

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#if defined(__has_feature)
#if !__has_feature(address_sanitizer) && !__has_feature(thread_sanitizer)
#define KIV_HARNESS_STANDS_IN 1
#endif
#else
#define KIV_HARNESS_STANDS_IN 1
#endif
#endif
