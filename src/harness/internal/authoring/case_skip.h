// What kiv::harness::skip throws: the case ends there, reported ignored
// with the reason. Not a std::exception, like Failure, so that a case's own
// catch of std::exception does not take it.
#pragma once

#include <string>

namespace kiv::harness::detail {

struct CaseSkip {
  std::string reason;
};

}  // namespace kiv::harness::detail
