#include "report/logfile.h"

#include <string>

#include "report/time_thresholds.h"

namespace harness {

void write_log_line(Output& log, const TestCase& test, const CaseResult& result, bool show_time) {
  std::string line;
  switch (result.verdict) {
    case Verdict::passed:
      line = "ok";
      break;
    case Verdict::failed:
      line = result.message_is_note ? "failed: " + result.message : "failed";
      break;
    case Verdict::failed_time_limit:
      line = "failed (time limit exceeded)";
      break;
    case Verdict::ignored:
      line = result.message.empty() ? "ignored" : "ignored: " + result.message;
      break;
  }
  line += ' ';
  line += test.name;
  if (show_time && result.time) line += " <" + format_seconds(*result.time) + ">";
  line += '\n';
  log.text(line);
  log.flush();
}

}  // namespace harness
