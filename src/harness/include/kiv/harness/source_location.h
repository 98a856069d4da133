// Where a test case or a check is written, taken from the compiler at the
// call site through a defaulted argument.
#pragma once

#include <cstdint>

#if !defined(__clang__)
#include <source_location>
#endif

namespace kiv::harness {

struct SourceLocation {
  const char* file = "";
  std::uint32_t line = 0;
  std::uint32_t column = 0;

  // g++ 12 provides std::source_location; clang 14 with libstdc++ 12 does not
  // (it lacks __builtin_source_location) but has the older column builtin.
  // The two report different columns for the same call: g++ the opening
  // parenthesis of the enclosing call, clang the start of the expression.
#if defined(__clang__)
  static constexpr SourceLocation current(const char* file_name = __builtin_FILE(),
                                          unsigned line_number = __builtin_LINE(),
                                          unsigned column_number = __builtin_COLUMN()) noexcept {
    return {file_name, line_number, column_number};
  }
#else
  static constexpr SourceLocation current(
      std::source_location here = std::source_location::current()) noexcept {
    return {here.file_name(), here.line(), here.column()};
  }
#endif
};

}  // namespace kiv::harness
