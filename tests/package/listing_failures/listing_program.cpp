// A test program whose --list goes wrong in the way the LISTING_ definition
// says.
#include <chrono>
#include <cstdio>
#include <thread>

int main() {
#if defined(LISTING_FAILS)
  std::fputs("listing broke: no registry\n", stderr);
  return 3;
#elif defined(LISTING_HANGS)
  std::this_thread::sleep_for(std::chrono::seconds(30));
  return 0;
#elif defined(LISTING_IS_NOT_JSON)
  std::puts("parse_send: test");
  return 0;
#else
#error "define one of LISTING_FAILS, LISTING_HANGS, LISTING_IS_NOT_JSON"
#endif
}
