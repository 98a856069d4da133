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
#elif defined(LISTING_TWICE)
  // A banner that is a whole listing of its own, then the listing.
  const char* const names[] = {"phantom", "real"};
  for (const char* name : names) {
    std::puts(R"({"type": "suite", "event": "discovery"})");
    std::printf(R"({"type": "test", "event": "discovered", "name": "%s", "ignore": false, )"
                R"("kind": "unit"})"
                "\n",
                name);
    std::puts(R"({"type": "suite", "event": "completed", "tests": 1})");
  }
  return 0;
#else
#error "define one of LISTING_FAILS, LISTING_HANGS, LISTING_IS_NOT_JSON, LISTING_TWICE"
#endif
}
