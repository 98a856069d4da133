#include "os/caught_signal.h"

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {

std::string what_ended(const CaughtSignal& caught) {
  if (caught.crash) return "received " + describe_signal(caught.number);
  if (caught.exit_status) return "exited with status " + std::to_string(*caught.exit_status);
  return "called quick_exit";
}

std::string stop_reason(const CaughtSignal& caught) {
  if (!caught.ends_process()) return "the run was interrupted by " + describe_signal(caught.number);
  if (caught.test != nullptr) {
    return "the case `" + text::escaped(caught.test->name, '`') + "` " + what_ended(caught) +
           ", which ended the run";
  }
  return "a thread that runs no case " + what_ended(caught) + while_running(caught.suspects) +
         ", which ended the run";
}

std::string while_running(const std::vector<const TestCase*>& cases) {
  if (cases.empty()) return "";
  std::string phrase = " while ";
  for (const TestCase* test : cases) {
    if (test != cases.front()) phrase += ", ";
    phrase += "`" + text::escaped(test->name, '`') + "`";
  }
  return phrase + (cases.size() == 1 ? " was running" : " were running");
}

}  // namespace kiv::harness::detail
