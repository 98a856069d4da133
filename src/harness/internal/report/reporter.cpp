#include "report/reporter.h"

#include "report/reporters.h"

namespace harness {

std::unique_ptr<Reporter> make_reporter(Format format, Output& out, const ReportStyle& style) {
  switch (format) {
    case Format::terse:
      return make_terse_reporter(out, style);
    case Format::json:
      return make_json_reporter(out, style);
    case Format::junit:
      return make_junit_reporter(out, style);
    case Format::pretty:
      break;
  }
  return make_pretty_reporter(out, style);
}

}  // namespace harness
