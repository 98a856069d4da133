#include "execute/child_call_answer.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>

#include "authoring/child_call_request.h"
#include "authoring/ending_record.h"
#include "authoring/registration.h"
#include "authoring/soft_failures.h"
#include "execute/case_execution.h"
#include "execute/forked_copy.h"
#include "kiv/text/quote.h"
#include "os/child_signals.h"
#include "os/stream_capture.h"

namespace kiv::harness::detail {
namespace {

// The harness's failure status: a process started with a request it cannot
// answer (one a user set by hand, say) ends as any failed run does.
constexpr int unanswered_status = 101;

[[noreturn]] void end_unanswered() {
  flush_every_stream();
  _exit(unanswered_status);
}

// "1st", "2nd", "3rd", "4th", "11th", "21st".
std::string ordinal(std::uint32_t number) {
  static constexpr const char* first_three[] = {"st", "nd", "rd"};
  const std::uint32_t last = number % 10;
  const bool teen = number % 100 / 10 == 1;
  return std::to_string(number) + (!teen && last >= 1 && last <= 3 ? first_three[last - 1] : "th");
}

std::string why_not_reached(const AwaitedCall& awaited, const Execution& execution) {
  std::string why = "the case made " + std::to_string(awaited.calls_seen) +
                    (awaited.calls_seen == 1 ? " call" : " calls") +
                    " in a child and ended; this one is its " + ordinal(awaited.number);
  if (execution.failed) why += "; it failed there:\n" + execution.report;
  if (why.ends_with('\n')) why.pop_back();
  return why;
}

[[noreturn]] void end_not_reached(EndingRecord& record, const std::string& why) {
  record.write_not_reached(why);
  end_unanswered();
}

}  // namespace

void answer_child_call(std::string_view request_text, std::span<const TestCase> registry) {
  adopt_start_signal_mask();
  const auto request = decode_child_call(request_text);
  // Not for the case's own children: a call that is not the requested one
  // is forked or started afresh with a request of its own.
  unsetenv(child_call_variable);
  if (!request) {
    std::fputs("error: the harness could not read its request to run a call in a child\n", stderr);
    end_unanswered();
  }
  // Nor are the descriptors, which only this process needs.
  for (const int handed_down : {request->record, request->out, request->err}) {
    fcntl(handed_down, F_SETFD, FD_CLOEXEC);
  }
  EndingRecord record(request->record);
  if (!record.made()) {
    std::fputs("error: the harness could not map the record of a call in a child\n", stderr);
    end_unanswered();
  }
  GatheredCases gathered;
  const auto cases = cases_of_run(registry, gathered);
  if (const auto* error = std::get_if<GatheringError>(&cases)) {
    end_not_reached(record, "the program's cases could not be gathered: " + error->message);
  }
  const TestCase* test = nullptr;
  for (const TestCase& candidate : std::get<std::span<const TestCase>>(cases)) {
    if (candidate.name == request->case_name) {
      test = &candidate;
      break;
    }
  }
  if (test == nullptr) {
    end_not_reached(record, "the program started again has no case named `" +
                                text::escaped(request->case_name, '`') + "`");
  }

  note_requests_answered();
  AwaitedCall awaited{test, request->call, &record, request->out, request->err, 0};
  await_call(&awaited);
  watch_for_forked_copies();
  const SoftFailures::RunScope failures_elsewhere;
  // Returns only when the case ended before the call; it takes the
  // sections of the call's pass, and no others.
  const Execution execution = execute_case(*test, request->sections);
  await_call(nullptr);
  end_not_reached(record, why_not_reached(awaited, execution));
}

}  // namespace kiv::harness::detail
