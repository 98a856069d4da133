// The functions of each report format (reporter.h has the interface): one
// row a format, in the order of its words' rows (config/formats.h). A new
// format is its reporter's file, its factory here, its row here and its
// words' row.
#pragma once

#include <array>
#include <memory>
#include <span>

#include "config/formats.h"
#include "plan/selection.h"
#include "report/listing.h"
#include "report/reporter.h"

namespace kiv::harness::detail {

std::unique_ptr<Reporter> make_pretty_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_terse_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_json_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_junit_reporter(Output& out, const ReportSettings& settings);
std::unique_ptr<Reporter> make_tap_reporter(Output& out, const ReportSettings& settings);

struct FormatFunctions {
  Format format;
  std::unique_ptr<Reporter> (*make_reporter)(Output& out, const ReportSettings& settings);
  // --list in this format.
  void (*write_listing)(Output& out, std::span<const PlannedCase> cases);
};

inline constexpr std::array<FormatFunctions, formats.rows.size()> format_table{{
    {Format::pretty, &make_pretty_reporter, &write_counted_listing},
    {Format::terse, &make_terse_reporter, &write_name_listing},
    {Format::json, &make_json_reporter, &write_json_listing},
    {Format::junit, &make_junit_reporter, &write_counted_listing},
    {Format::tap, &make_tap_reporter, &write_counted_listing},
}};

constexpr bool functions_in_format_order() {
  for (std::size_t i = 0; i < format_table.size(); ++i) {
    if (format_table[i].format != formats.rows[i].format) return false;
  }
  return true;
}
static_assert(functions_in_format_order(), "one row of functions a format, in the formats' order");

constexpr const FormatFunctions& format_functions(Format format) {
  return format_table[static_cast<std::size_t>(format)];
}

}  // namespace kiv::harness::detail
