/*
 * Settles the worker count and output capture, asking the command line first, then the
 * environment, then falling back to a default. The thread count is resolved first because it alone
 * can fail, and its error text is returned in place of a configuration.
 */
#include "harness/run_config.h"

#include <sched.h>

#include <thread>

#include "harness/unsigned_text.h"

namespace harness {

bool capture_wanted(const Options& options, const Environment& env) {
  if (options.no_capture) return false;
  const auto variable = env("KIV_TEST_NOCAPTURE");
  return !variable || *variable == "0";
}

std::size_t available_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  // Counts the processors in the affinity mask, so a process pinned to 2 of 16 gets 2. The call
  // can fail on a machine with more processors than cpu_set_t holds, hence the fallback below.
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<std::size_t>(count);
  }
  // hardware_concurrency returns 0 when it cannot tell.
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? count : 1;
}

namespace {

std::variant<std::size_t, std::string> thread_count(const Options& options,
                                                    const Environment& env) {
  if (options.test_threads) return *options.test_threads;
  const auto variable = env("KIV_TEST_THREADS");
  if (!variable) return available_processors();
  const auto parsed = parse_unsigned(*variable, SIZE_MAX);
  // Zero is refused along with text that does not parse, so a count from the variable is at least
  // 1.
  if (!std::holds_alternative<std::uint64_t>(parsed) || std::get<std::uint64_t>(parsed) == 0) {
    return "the environment variable KIV_TEST_THREADS is `" + *variable +
           "`; it should be a positive integer";
  }
  return static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
}

}  // namespace

std::variant<RunConfig, std::string> resolve_run_config(const Options& options,
                                                        const Environment& env) {
  RunConfig config;
  auto threads = thread_count(options, env);
  if (auto* error = std::get_if<std::string>(&threads)) return std::move(*error);
  config.threads = std::get<std::size_t>(threads);
  config.capture = capture_wanted(options, env);
  return config;
}

}  // namespace harness
