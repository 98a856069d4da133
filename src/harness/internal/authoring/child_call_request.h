// A call run in a fresh process of the test program (child_process.h), as
// both processes see it. The parent starts the program again with its own
// command line and one more environment variable, the request, naming the
// case, which of its calls in a child to run, and the descriptors it hands
// down for the call's ending record and output. run() looks for the
// request before anything of a normal run, runs that case alone up to the
// call, and run_in_child runs the call there as the child.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "authoring/section_walk.h"
#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

class EndingRecord;

inline constexpr char child_call_variable[] = "KIV_TEST_CHILD_CALL";

struct ChildCallRequest {
  std::string case_name;   // the full registered name
  std::uint32_t call = 0;  // the case's call in a child, from 1
  int record = -1;         // the ending record's memory file
  int out = -1;            // the call's standard output
  int err = -1;            // and standard error
  // The sections the call's pass had entered, which the process follows.
  std::vector<SectionStep> sections{};
};

// "CALL:RECORD:OUT:ERR:NAME", the numbers in decimal and the name in
// hexadecimal, as a case name may hold any byte; ":SECTIONS" follows
// (encode_section_steps) when the call's pass had entered sections.
std::string encode_child_call(const ChildCallRequest& request);
// Nothing unless `text` reads exactly as encode_child_call writes.
std::optional<ChildCallRequest> decode_child_call(std::string_view text);

// Set once run() runs: a fresh process of this program reaches run()
// again, which answers the request. Without it (a program that runs its
// cases some other way) no request could be answered, and every call is
// forked.
void note_requests_answered();
bool requests_answered();

// In a fresh process, the call it was started for: run_in_child runs it as
// the child instead of starting one, and counts on `calls_seen` the calls
// of that case it met before.
struct AwaitedCall {
  const TestCase* test = nullptr;
  std::uint32_t number = 0;
  EndingRecord* record = nullptr;
  int out = -1;
  int err = -1;
  std::uint32_t calls_seen = 0;
};
void await_call(AwaitedCall* call);
AwaitedCall* awaited_call();

}  // namespace kiv::harness::detail
