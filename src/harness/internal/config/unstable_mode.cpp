/*
 * Decides whether the environment asks for unstable mode and words the refusals, taking names from
 * the option table so check and message agree.
 */
#include "config/unstable_mode.h"

#include "config/option_table.h"

namespace kiv::harness::detail {
namespace {

constexpr std::string_view unstable_mode_on = "1";

}  // namespace

bool unstable_mode_requested(const Environment& env) {
  // The comparison is exact: "true", "01" or "1 " leave the mode off.
  return env(option_rows::unstable_mode.variable) == unstable_mode_on;
}

std::string unstable_switch() {
  const OptionRow& row = option_rows::unstable_options;
  return dashed_name(row) + " " + std::string(row.value_name);
}

std::string unstable_mode_setting() {
  return std::string(option_rows::unstable_mode.variable) + "=" + std::string(unstable_mode_on);
}

HarnessError unstable_refusal(std::string_view what) {
  return HarnessError::usage(std::string(what) + " is unstable: it needs " + unstable_switch() +
                             " (and " + unstable_mode_setting() + ")");
}

}  // namespace kiv::harness::detail
