#include "config/settings.h"

#include <sched.h>

#include <thread>

#include "config/option_table.h"
#include "config/options.h"
#include "config/unstable_mode.h"

namespace kiv::harness::detail {
namespace {

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Reads, in table order, the variables of the rows read at `reading` that
// are set; an unstable one only with -Z unstable-options. A binding keeps
// what the command line gave instead.
std::optional<HarnessError> read_variables(Settings& settings, const Environment& env,
                                           Reading reading) {
  for (const OptionRow* row : option_table) {
    const FromEnvironment read = row->binding.from_environment;
    if (read == nullptr || row->reading != reading) continue;
    if (row->unstable && !settings.unstable_options) continue;
    const auto value = env(row->variable);
    if (!value) continue;
    if (auto error = read(settings, *row, *value, env)) return error;
  }
  return std::nullopt;
}

}  // namespace

std::variant<Settings, HarnessError> read_settings(std::span<const std::string_view> argv,
                                                   const Environment& env) {
  const std::string_view program = argv.empty() ? "..." : argv.front();
  const auto args = argv.empty() ? argv : argv.subspan(1);
  auto parsed = parse_command_line(args, unstable_mode_requested(env));
  if (auto* error = std::get_if<HarnessError>(&parsed)) return std::move(*error);
  Settings& settings = std::get<Settings>(parsed);
  settings.program = std::string(program);
  settings.report.suite_name = std::string(base_name(program));
  if (auto error = read_variables(settings, env, Reading::with_command_line)) {
    return std::move(*error);
  }
  settings.execution.capture = !settings.no_capture;
  return parsed;
}

std::optional<HarnessError> settle_run(Settings& settings, const Environment& env,
                                       std::uint64_t (*clock_seed)()) {
  if (auto error = read_variables(settings, env, Reading::for_run)) return error;
  PlanSettings& plan = settings.plan;
  ExecutionSettings& execution = settings.execution;
  ReportSettings& report = settings.report;
  execution.threads = settings.test_threads ? *settings.test_threads : available_processors();
  // A shuffle that names no seed draws one, shown so that it can be repeated.
  if (settings.shuffle && !plan.shuffle_seed) plan.shuffle_seed = clock_seed();
  if (settings.slow_seconds) {
    execution.long_running_after = std::chrono::seconds{*settings.slow_seconds};
  }
  report.time.shown = settings.report_time || settings.ensure_time;
  execution.time_limit = {settings.ensure_time, report.time.thresholds};

  // The facts that more than one part takes, given to each by name.
  report.threads = execution.threads;
  report.shuffle_seed = plan.shuffle_seed;
  report.fail_fast = execution.fail_fast;
  report.time_limit = execution.time_limit;
  report.passes = settings.repeat.value_or(1);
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
