#include "report/logfile.h"

#include <string>

#include "config/time_thresholds.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {

void write_log_line(Output& log, const TestCase& test, const CaseResult& result, bool show_time) {
  // One line per result whatever a note or a name holds: line breaks and
  // other characters that do not print are escaped, so that no message can
  // end its line early and forge another result.
  std::string line;
  switch (result.verdict) {
    case Verdict::passed:
      line = "ok";
      break;
    case Verdict::failed:
      line = "failed";
      if (result.message_is_note) {
        line += ": ";
        text::append_escaped(line, result.message);
      }
      break;
    case Verdict::failed_time_limit:
      line = "failed (time limit exceeded)";
      break;
    case Verdict::ignored:
      line = "ignored";
      if (!result.message.empty()) {
        line += ": ";
        text::append_escaped(line, result.message);
      }
      break;
  }
  line += ' ';
  text::append_escaped(line, test.name);
  if (show_time && result.time) line += " <" + format_seconds(*result.time) + ">";
  line += '\n';
  log.text(line);
  log.flush();
}

}  // namespace kiv::harness::detail
