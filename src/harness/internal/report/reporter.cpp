#include "report/reporter.h"

#include "report/reporters.h"

namespace harness {

std::unique_ptr<Reporter> make_reporter(Output& out, const Settings& settings) {
  switch (settings.format) {
    case Format::terse:
      return make_terse_reporter(out, settings);
    case Format::json:
      return make_json_reporter(out, settings);
    case Format::junit:
      return make_junit_reporter(out, settings);
    case Format::pretty:
      break;
  }
  return make_pretty_reporter(out, settings);
}

}  // namespace harness
