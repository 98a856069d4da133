#include "config/settings.h"

#include <sched.h>

#include <thread>

#include "config/options.h"
#include "config/unsigned_text.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

HarnessError bad_variable(std::string_view name, const std::string& value,
                          std::string_view expected) {
  return HarnessError::usage("the environment variable " + std::string(name) + " is `" +
                             text::escaped(value, '`') + "`; it should be " +
                             std::string(expected));
}

std::variant<std::size_t, HarnessError> thread_count(const Settings& settings,
                                                     const Environment& env) {
  if (settings.test_threads) return *settings.test_threads;
  const auto variable = env("KIV_TEST_THREADS");
  if (!variable) return available_processors();
  const auto parsed = parse_unsigned(*variable, SIZE_MAX);
  if (!std::holds_alternative<std::uint64_t>(parsed) || std::get<std::uint64_t>(parsed) == 0) {
    return bad_variable("KIV_TEST_THREADS", *variable, "a positive integer");
  }
  return static_cast<std::size_t>(std::get<std::uint64_t>(parsed));
}

std::variant<Isolation, HarnessError> isolation(const Settings& settings, const Environment& env) {
  if (settings.force_run_in_process) return Isolation::threads;
  const auto variable = env("KIV_TEST_ISOLATION");
  if (!variable || *variable == "thread") return Isolation::threads;
  if (*variable == "process") return Isolation::workers;
  if (*variable == "case") return Isolation::cases;
  return bad_variable("KIV_TEST_ISOLATION", *variable, "`thread`, `process` or `case`");
}

// "SECONDS", a positive decimal number with at most three decimals.
std::optional<std::chrono::milliseconds> parse_seconds(std::string_view text) {
  constexpr std::uint64_t most_seconds = 1'000'000'000;
  const std::size_t point = text.find('.');
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction =
      point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
  if (whole.empty() || (point != std::string_view::npos && fraction.empty()) ||
      fraction.size() > 3 || whole.front() == '+') {
    return std::nullopt;
  }
  const auto seconds = parse_unsigned(whole, most_seconds);
  if (!std::holds_alternative<std::uint64_t>(seconds)) return std::nullopt;
  std::uint64_t milliseconds = std::get<std::uint64_t>(seconds) * 1000;
  std::uint64_t scale = 100;
  for (const char digit : fraction) {
    if (digit < '0' || digit > '9') return std::nullopt;
    milliseconds += static_cast<std::uint64_t>(digit - '0') * scale;
    scale /= 10;
  }
  if (milliseconds == 0) return std::nullopt;
  return std::chrono::milliseconds{static_cast<std::int64_t>(milliseconds)};
}

// A deadline needs a process to kill; a case on a thread cannot be stopped.
std::variant<std::optional<std::chrono::milliseconds>, HarnessError> case_timeout(
    const Settings& settings, const Environment& env) {
  const auto variable = env("KIV_TEST_TIMEOUT");
  if (!variable) return std::optional<std::chrono::milliseconds>{};
  const auto timeout = parse_seconds(*variable);
  if (!timeout) {
    return bad_variable("KIV_TEST_TIMEOUT", *variable,
                        "a number of seconds above 0 (at most three decimals)");
  }
  if (settings.isolation == Isolation::threads) {
    return HarnessError::usage(
        "the environment variable KIV_TEST_TIMEOUT needs KIV_TEST_ISOLATION=process or "
        "KIV_TEST_ISOLATION=case: a case running on a thread of the test process cannot be "
        "stopped");
  }
  return std::optional<std::chrono::milliseconds>{*timeout};
}

std::variant<std::optional<std::uint64_t>, HarnessError> shuffle_seed(
    const Settings& settings, const Environment& env, std::uint64_t (*clock_seed)()) {
  if (settings.shuffle_seed) return settings.shuffle_seed;
  if (settings.unstable_options) {
    if (const auto variable = env("KIV_TEST_SHUFFLE_SEED")) {
      const auto parsed = parse_unsigned(*variable);
      if (!std::holds_alternative<std::uint64_t>(parsed)) {
        return bad_variable("KIV_TEST_SHUFFLE_SEED", *variable, "a number");
      }
      return std::optional<std::uint64_t>{std::get<std::uint64_t>(parsed)};
    }
  }
  bool shuffle = settings.shuffle;
  if (!shuffle && settings.unstable_options) {
    const auto variable = env("KIV_TEST_SHUFFLE");
    shuffle = variable && *variable != "0";
  }
  if (!shuffle) return std::optional<std::uint64_t>{};
  return std::optional<std::uint64_t>{clock_seed()};
}

// Times are compared in nanoseconds, so a threshold must fit there: about
// 292 years.
constexpr std::uint64_t max_threshold_ms =
    static_cast<std::uint64_t>(std::chrono::nanoseconds::max().count()) / 1'000'000;

// "WARN_MS,CRITICAL_MS" with WARN_MS <= CRITICAL_MS <= max_threshold_ms.
std::optional<TimeThreshold> parse_threshold(std::string_view text) {
  const std::size_t comma = text.find(',');
  if (comma == std::string_view::npos) return std::nullopt;
  const auto warn = parse_unsigned(text.substr(0, comma), max_threshold_ms);
  const auto critical = parse_unsigned(text.substr(comma + 1), max_threshold_ms);
  if (!std::holds_alternative<std::uint64_t>(warn) ||
      !std::holds_alternative<std::uint64_t>(critical)) {
    return std::nullopt;
  }
  const TimeThreshold threshold{
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(warn))},
      std::chrono::milliseconds{static_cast<std::int64_t>(std::get<std::uint64_t>(critical))}};
  if (threshold.warn > threshold.critical) return std::nullopt;
  return threshold;
}

std::variant<TimeThresholds, HarnessError> time_thresholds(const Environment& env) {
  static const std::string expected =
      "WARN_MS,CRITICAL_MS with WARN_MS not above CRITICAL_MS and CRITICAL_MS at most " +
      std::to_string(max_threshold_ms);
  TimeThresholds thresholds;
  const struct {
    const char* name;
    TimeThreshold& threshold;
  } variables[] = {{"KIV_TEST_TIME_UNIT", thresholds.unit},
                   {"KIV_TEST_TIME_INTEGRATION", thresholds.integration},
                   {"KIV_TEST_TIME_DOCTEST", thresholds.doc}};
  for (const auto& variable : variables) {
    const auto value = env(variable.name);
    if (!value) continue;
    const auto parsed = parse_threshold(*value);
    if (!parsed) return bad_variable(variable.name, *value, expected);
    variable.threshold = *parsed;
  }
  return thresholds;
}

// The value is quoted by the diagnostic rule: it comes from outside and
// may hold anything.
HarnessError bad_shard_variable(std::string_view name, std::string_view value,
                                std::string_view expected) {
  std::string message = "the environment variable " + std::string(name) + " is ";
  text::append_quoted(message, value);
  return HarnessError::usage(message + "; it should be " + std::string(expected));
}

std::variant<std::optional<Shard>, HarnessError> shard(const Environment& env) {
  const auto total = env("TEST_TOTAL_SHARDS");
  const auto index = env("TEST_SHARD_INDEX");
  if (!total && !index) return std::optional<Shard>{};
  if (!total || !index) {
    const std::string_view given = total ? "TEST_TOTAL_SHARDS" : "TEST_SHARD_INDEX";
    const std::string_view missing = total ? "TEST_SHARD_INDEX" : "TEST_TOTAL_SHARDS";
    std::string message = "the environment variable " + std::string(given) + " is ";
    text::append_quoted(message, total ? *total : *index);
    return HarnessError::usage(message + " but " + std::string(missing) +
                               " is not set; set both or neither");
  }
  const auto parsed_total = parse_unsigned(*total);
  if (!std::holds_alternative<std::uint64_t>(parsed_total) ||
      std::get<std::uint64_t>(parsed_total) == 0) {
    return bad_shard_variable("TEST_TOTAL_SHARDS", *total, "a positive integer");
  }
  const std::uint64_t total_count = std::get<std::uint64_t>(parsed_total);
  const auto parsed_index = parse_unsigned(*index);
  if (!std::holds_alternative<std::uint64_t>(parsed_index) ||
      std::get<std::uint64_t>(parsed_index) >= total_count) {
    return bad_shard_variable(
        "TEST_SHARD_INDEX", *index,
        "a number below TEST_TOTAL_SHARDS (" + std::to_string(total_count) + ")");
  }
  return std::optional<Shard>{Shard{std::get<std::uint64_t>(parsed_index), total_count}};
}

}  // namespace

std::variant<Settings, HarnessError> read_settings(std::span<const std::string_view> argv,
                                                   const Environment& env) {
  const std::string_view program = argv.empty() ? "..." : argv.front();
  const auto args = argv.empty() ? argv : argv.subspan(1);
  auto parsed = parse_command_line(args, env("KIV_TEST_UNSTABLE") == "1");
  if (auto* error = std::get_if<HarnessError>(&parsed)) return std::move(*error);
  Settings& settings = std::get<Settings>(parsed);
  settings.program = std::string(program);
  settings.suite_name = std::string(base_name(program));
  const auto no_capture = env("KIV_TEST_NOCAPTURE");
  settings.capture = !settings.no_capture && (!no_capture || *no_capture == "0");
  const auto no_color = env("NO_COLOR");
  settings.no_color = no_color && !no_color->empty();
  return parsed;
}

std::optional<HarnessError> settle_run(Settings& settings, const Environment& env,
                                       std::uint64_t (*clock_seed)()) {
  auto threads = thread_count(settings, env);
  if (auto* error = std::get_if<HarnessError>(&threads)) return std::move(*error);
  settings.threads = std::get<std::size_t>(threads);

  auto chosen_isolation = isolation(settings, env);
  if (auto* error = std::get_if<HarnessError>(&chosen_isolation)) return std::move(*error);
  settings.isolation = std::get<Isolation>(chosen_isolation);

  auto timeout = case_timeout(settings, env);
  if (auto* error = std::get_if<HarnessError>(&timeout)) return std::move(*error);
  settings.case_timeout = std::get<std::optional<std::chrono::milliseconds>>(timeout);

  auto seed = shuffle_seed(settings, env, clock_seed);
  if (auto* error = std::get_if<HarnessError>(&seed)) return std::move(*error);
  settings.shuffle_seed = std::get<std::optional<std::uint64_t>>(seed);

  if (settings.report_time || settings.ensure_time) {
    auto thresholds = time_thresholds(env);
    if (auto* error = std::get_if<HarnessError>(&thresholds)) return std::move(*error);
    settings.time = TimeDisplay{true, std::get<TimeThresholds>(thresholds)};
  }

  auto chosen_shard = shard(env);
  if (auto* error = std::get_if<HarnessError>(&chosen_shard)) return std::move(*error);
  settings.shard = std::get<std::optional<Shard>>(chosen_shard);
  settings.shard_status_file = env("TEST_SHARD_STATUS_FILE");
  settings.xml_output_file = env("XML_OUTPUT_FILE");
  settings.premature_exit_file = env("TEST_PREMATURE_EXIT_FILE");
  return std::nullopt;
}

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

}  // namespace kiv::harness::detail
