/*
 * Chooses the reporter from the format; the switch has no default, so a compiler that warns about
 * unhandled enumerators points out a new format.
 */
#include "harness/reporter.h"

#include "harness/reporters.h"

namespace harness {

std::unique_ptr<Reporter> make_reporter(Format format, Output& out, const ReportStyle& style) {
  switch (format) {
    case Format::terse:
      return make_terse_reporter(out, style);
    case Format::pretty:
    case Format::json:
    case Format::junit:
      break;
  }
  return make_pretty_reporter(out, style);
}

}  // namespace harness
