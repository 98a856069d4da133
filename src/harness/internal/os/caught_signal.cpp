/*
 * Words the reasons a run ended early, from the fields of one CaughtSignal. stop_reason chooses
 * the sentence and fills it in from timeout_note, what_ended and while_running. Case names are
 * escaped for the backquotes put around them.
 */
#include "os/caught_signal.h"

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {

std::string timeout_note(std::chrono::milliseconds timeout) {
  const auto milliseconds = timeout.count();
  std::string seconds = std::to_string(milliseconds / 1000);
  if (const auto fraction = milliseconds % 1000; fraction != 0) {
    // Adding 1000 keeps the leading zeros: 50 ms gives "1050", then "050", then "05" without its
    // trailing zero, so the note says 0.05 s.
    std::string digits = std::to_string(1000 + fraction).substr(1);
    digits.erase(digits.find_last_not_of('0') + 1);
    seconds += "." + digits;
  }
  return "timed out after " + seconds + " s";
}

std::string what_ended(const CaughtSignal& caught) {
  if (caught.crash) return "received " + describe_signal(caught.number);
  if (caught.exit_status) return "exited with status " + std::to_string(*caught.exit_status);
  return "called quick_exit";
}

std::string stop_reason(const CaughtSignal& caught) {
  // Tested first because a deadline need not set `crash` or `exit`, and would otherwise be worded
  // as an interrupt below.
  if (caught.timeout) {
    return "the case `" + text::escaped(caught.case_name.value_or(""), '`') + "` " +
           timeout_note(*caught.timeout) + ", which ended the run";
  }
  if (!caught.ends_process()) return "the run was interrupted by " + describe_signal(caught.number);
  if (caught.case_name) {
    return "the case `" + text::escaped(*caught.case_name, '`') + "` " + what_ended(caught) +
           ", which ended the run";
  }
  return "a thread that runs no case " + what_ended(caught) + while_running(caught.suspects) +
         ", which ended the run";
}

std::string while_running(const std::vector<std::string_view>& case_names) {
  if (case_names.empty()) return "";
  std::string phrase = " while ";
  for (std::size_t i = 0; i < case_names.size(); ++i) {
    if (i != 0) phrase += ", ";
    phrase += "`" + text::escaped(case_names[i], '`') + "`";
  }
  return phrase + (case_names.size() == 1 ? " was running" : " were running");
}

}  // namespace kiv::harness::detail
