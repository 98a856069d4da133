// The report formats of the console, one row each: the words of --format,
// their help, which need -Z unstable-options and which write one document
// to standard output. report/reporters.h gives each row, in this order, the
// functions that make its reporter and its listing.
#pragma once

#include <cstdint>
#include <string_view>

#include "config/choice_set.h"

namespace kiv::harness::detail {

// A format is its row's position in `formats`.
enum class Format : std::uint8_t { pretty, terse, json, junit, tap };

struct FormatRow {
  std::string_view word;
  Format format;
  std::string_view help;
  bool unstable = false;
  // The report is one document on standard output (a JSON stream, an XML
  // file, a TAP stream), which what cases print must not break into: the
  // run keeps standard output for it.
  bool writes_document = false;
};

inline constexpr ChoiceSet<FormatRow, 5> formats{
    .rows = {{
        {.word = "pretty", .format = Format::pretty, .help = "one line per test (default)"},
        {.word = "terse", .format = Format::terse, .help = "one character per test"},
        {.word = "json",
         .format = Format::json,
         .help = "one JSON object per event and line",
         .unstable = true,
         .writes_document = true},
        {.word = "junit",
         .format = Format::junit,
         .help = "one JUnit XML report",
         .unstable = true,
         .writes_document = true},
        {.word = "tap",
         .format = Format::tap,
         .help = "a TAP 13 stream, one test point per test",
         .unstable = true,
         .writes_document = true},
    }},
    .heading = "Configure formatting of output:",
};

constexpr bool rows_in_format_order() {
  for (std::size_t i = 0; i < formats.rows.size(); ++i) {
    if (static_cast<std::size_t>(formats.rows[i].format) != i) return false;
  }
  return true;
}
static_assert(rows_in_format_order(), "a format is its row's position");

constexpr const FormatRow& format_row(Format format) {
  return formats.rows[static_cast<std::size_t>(format)];
}

}  // namespace kiv::harness::detail
