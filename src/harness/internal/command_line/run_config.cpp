/*
 * Combines the parsed options with environment variables into the configuration of a run. Settings
 * are resolved one by one, and an option that decides a setting keeps its variable from being
 * read, so a malformed variable then does no harm. resolve_run_config stops at the first error and
 * returns its text.
 */
#include "command_line/run_config.h"

#include <sched.h>

#include <thread>

#include "command_line/unsigned_text.h"

namespace harness {

// Only an unset variable or exactly "0" keeps capture on; an empty value or "00" turns it off.
bool capture_wanted(const Options& options, const Environment& env) {
  if (options.no_capture) return false;
  const auto variable = env("KIV_TEST_NOCAPTURE");
  return !variable || *variable == "0";
}

// Counts the processors this thread may run on, so a process bound to 2 of 8 gets 2. The fallback
// may report 0 when the number is unknown, hence the minimum of 1.
std::size_t available_processors() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (sched_getaffinity(0, sizeof allowed, &allowed) == 0) {
    const int count = CPU_COUNT(&allowed);
    if (count > 0) return static_cast<std::size_t>(count);
  }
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
  // Zero parses without error and is refused here. The type test must come first, since std::get
  // throws on the wrong alternative.
  if (!std::holds_alternative<std::uint64_t>(parsed) || std::get<std::uint64_t>(parsed) == 0) {
    return "the environment variable KIV_TEST_THREADS is `" + *variable +
           "`; it should be a positive integer";
  }
  return static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
}

std::variant<Isolation, std::string> isolation(const Options& options, const Environment& env) {
  if (options.force_run_in_process) return Isolation::threads;
  const auto variable = env("KIV_TEST_ISOLATION");
  if (!variable || *variable == "thread") return Isolation::threads;
  if (*variable == "process") return Isolation::processes;
  return "the environment variable KIV_TEST_ISOLATION is `" + *variable +
         "`; it should be `thread` or `process`";
}

// An empty optional means no shuffling. A seed, from the option or its variable, turns shuffling
// on by itself.
std::variant<std::optional<std::uint64_t>, std::string> shuffle_seed(
    const Options& options, const Environment& env, std::uint64_t (*clock_seed)()) {
  if (options.shuffle_seed) return options.shuffle_seed;
  if (options.unstable_options) {
    if (const auto variable = env("KIV_TEST_SHUFFLE_SEED")) {
      const auto parsed = parse_unsigned(*variable);
      if (!std::holds_alternative<std::uint64_t>(parsed)) {
        return "the environment variable KIV_TEST_SHUFFLE_SEED is `" + *variable +
               "`; it should be a number";
      }
      return std::optional<std::uint64_t>{std::get<std::uint64_t>(parsed)};
    }
  }
  bool shuffle = options.shuffle;
  if (!shuffle && options.unstable_options) {
    const auto variable = env("KIV_TEST_SHUFFLE");
    shuffle = variable && *variable != "0";
  }
  if (!shuffle) return std::optional<std::uint64_t>{};
  // The clock is asked only when shuffling is wanted and no seed was given.
  return std::optional<std::uint64_t>{clock_seed()};
}

}  // namespace

std::variant<RunConfig, std::string> resolve_run_config(const Options& options,
                                                        const Environment& env,
                                                        std::uint64_t (*clock_seed)()) {
  RunConfig config;
  auto threads = thread_count(options, env);
  if (auto* error = std::get_if<std::string>(&threads)) return std::move(*error);
  config.threads = std::get<std::size_t>(threads);
  config.capture = capture_wanted(options, env);

  auto chosen_isolation = isolation(options, env);
  if (auto* error = std::get_if<std::string>(&chosen_isolation)) return std::move(*error);
  config.isolation = std::get<Isolation>(chosen_isolation);

  auto seed = shuffle_seed(options, env, clock_seed);
  if (auto* error = std::get_if<std::string>(&seed)) return std::move(*error);
  config.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);

  // The thresholds are read only when times matter, so a bad one cannot fail other runs.
  // --ensure-time alone also turns the display on.
  if (options.report_time || options.ensure_time) {
    auto thresholds = thresholds_from_environment(env);
    if (auto* error = std::get_if<std::string>(&thresholds)) return std::move(*error);
    config.time = TimeDisplay{true, std::get<TimeThresholds>(thresholds)};
    config.ensure_time = options.ensure_time;
  }
  return config;
}

}  // namespace harness
