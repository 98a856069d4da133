#include "report/leak_text.h"

#include "kiv/text/quote.h"

namespace kiv::harness::detail {

std::string leaked_processes_text(const std::vector<LeakedProcess>& processes) {
  std::string text;
  for (const LeakedProcess& process : processes) {
    if (!text.empty()) text += ", ";
    text += std::to_string(process.pid) + " ";
    text::append_quoted(text, process.name);
  }
  return text;
}

std::string leak_note(const std::vector<LeakedProcess>& processes) {
  return "left " + std::to_string(processes.size()) +
         (processes.size() == 1 ? " process" : " processes") +
         " running, killed: " + leaked_processes_text(processes);
}

}  // namespace kiv::harness::detail
