#include "report/listing.h"

#include <algorithm>
#include <string>

#include "report/json_text.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// Only a count of one is singular: 1 gives "1 test", while 0 gives "0 tests".
std::string counted(std::size_t count, std::string_view noun) {
  return std::to_string(count) + " " + std::string(noun) + (count == 1 ? "" : "s");
}

// With no default label, a compiler can warn when a new Kind is not handled; until it is, such a
// value reads as "other".
std::string_view kind_name(Kind kind) {
  switch (kind) {
    case Kind::unit:
      return "unit";
    case Kind::integration:
      return "integration";
    case Kind::doc:
      return "doc";
    case Kind::other:
      break;
  }
  return "other";
}

std::string_view expectation_name(ExpectedFailure::Mode mode) {
  switch (mode) {
    case ExpectedFailure::Mode::any:
      return "any";
    case ExpectedFailure::Mode::containing:
      return "containing";
    case ExpectedFailure::Mode::none:
      break;
  }
  return "none";
}

}  // namespace

void write_json_listing(Output& out, std::span<const PlannedCase> cases) {
  out.text(JsonObject().text("type", "suite").text("event", "discovery").line());
  for (const PlannedCase& planned : cases) {
    const TestCase& test = *planned.test;
    JsonObject event;
    event.text("type", "test")
        .text("event", "discovered")
        .text("name", test.name)
        .boolean("ignore", test.ignore)
        .text("ignore_message", test.ignore_message.value_or(""))
        .text("source_path", test.source_path)
        .number("start_line", test.start_line)
        .number("start_col", test.start_col)
        .number("end_line", test.end_line)
        .number("end_col", test.end_col)
        .text("kind", kind_name(test.kind))
        .text("expected_failure", expectation_name(test.expected_failure.mode));
    if (test.expected_failure.mode == ExpectedFailure::Mode::containing) {
      event.text("expected_failure_text", test.expected_failure.text);
    }
    event.boolean("compile_fail", test.compile_fail).boolean("no_run", test.no_run);
    if (test.tags.count > 0) event.texts("tags", test.tags.view());
    out.text(event.line());
  }
  const auto ignored = std::count_if(
      cases.begin(), cases.end(), [](const PlannedCase& planned) { return planned.test->ignore; });
  out.text(JsonObject()
               .text("type", "suite")
               .text("event", "completed")
               .number("tests", cases.size())
               .number("benchmarks", 0)
               .number("total", cases.size())
               .number("ignored", static_cast<std::uint64_t>(ignored))
               .line());
}

void write_name_listing(Output& out, std::span<const PlannedCase> cases) {
  for (const PlannedCase& planned : cases) {
    out.escaped(planned.test->name);
    out.text(": test\n");
  }
}

void write_counted_listing(Output& out, std::span<const PlannedCase> cases) {
  write_name_listing(out, cases);
  if (!cases.empty()) out.text("\n");
  out.text(counted(cases.size(), "test") + ", " + counted(0, "benchmark") + "\n");
}

void write_listing(Output& out, Format format, std::span<const PlannedCase> cases) {
  format_functions(format).write_listing(out, cases);
  out.flush();
}

}  // namespace kiv::harness::detail
