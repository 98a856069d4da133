/*
 * Copies the settings into separate structs for the plan, the execution, the reports and the
 * protocol files. Each builder only reads Settings and returns its struct by value, so a later
 * change to Settings does not reach a struct already built.
 */
#include "config/slices.h"

#include "config/option_table.h"
#include "config/settings.h"

namespace kiv::harness::detail {
namespace {

// An unset path gives no file, while a set but empty one still gives a ProtocolFile. The variable
// is kept as a view, so its text must outlive the result.
std::optional<ProtocolFile> protocol_file(const std::optional<std::string>& path,
                                          const OptionRow& row) {
  if (!path) return std::nullopt;
  return ProtocolFile{*path, row.variable};
}

// Shared by the execution and the report, so that both go by the same limit.
TimeLimit time_limit(const Settings& settings) {
  return {settings.ensure_time, settings.time.thresholds};
}

}  // namespace

PlanSettings plan_settings(const Settings& settings) {
  return {settings.filters,
          settings.skips,
          settings.exact,
          settings.ignored,
          settings.exclude_expected_failures,
          settings.test,
          settings.bench,
          settings.shard,
          settings.shuffle_seed};
}

ExecutionSettings execution_settings(const Settings& settings) {
  return {settings.threads,   settings.isolation,          settings.capture,
          settings.fail_fast, time_limit(settings),        settings.case_timeout,
          settings.clock,     settings.long_running_after, {}};
}

ReportSettings report_settings(const Settings& settings) {
  return {settings.format,      settings.show_output, settings.time,
          time_limit(settings), settings.suite_name,  settings.shuffle_seed,
          settings.fail_fast,   settings.threads,     settings.logfile};
}

ProtocolFiles protocol_files(const Settings& settings) {
  return {protocol_file(settings.shard_status_file, option_rows::shard_status_file),
          protocol_file(settings.xml_output_file, option_rows::xml_output_file),
          protocol_file(settings.premature_exit_file, option_rows::premature_exit_file)};
}

}  // namespace kiv::harness::detail
