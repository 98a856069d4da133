// How the JUnit report names a case for the CI servers that read it: a
// class and a name within it, split from the case's one name.
#pragma once

#include <string_view>

namespace kiv::harness::detail {

struct JunitCaseName {
  std::string_view classname;
  std::string_view name;
};

// The class is the case's name up to its last `::`, or in a name without
// one up to its last `.`, and the name is the rest; with neither, the
// class is `program` and the name the whole name. A separator counts only
// outside brackets ((), [], {}, <>) where they pair up, with text on both
// sides, and a `.` between two digits is part of a number. Linear in the
// name's length.
JunitCaseName junit_case_name(std::string_view case_name, std::string_view program);

}  // namespace kiv::harness::detail
