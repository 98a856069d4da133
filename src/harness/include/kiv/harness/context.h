// Context for failure reports: while a Context lives on the case's thread,
// every failure reported there (stopping or continuing) lists it, after
// the message, outermost first, each line with where the context was made:
//
//   for (const Row& row : rows) {
//     const harness::Context row_context("row", row.name);  // row = "ten"
//     HARNESS_CONTEXT(row.input);                         // row.input = "10"
//     harness::expect_eq(parse(row.input), row.value);
//   }
//
// The report then ends with
//
//   with context:
//     tests/parse_test.cpp:12:32: row = "ten"
//     tests/parse_test.cpp:13:5: row.input = "10"
//
// The value is shown through append_diagnostic as it was when the Context
// was made; Context("text") adds a line of text alone.
#pragma once

#include <string>
#include <string_view>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/source_location.h"

namespace harness {

class Context {
 public:
  explicit Context(std::string_view note, SourceLocation where = SourceLocation::current());

  template <class T>
  Context(std::string_view label, const T& value, SourceLocation where = SourceLocation::current())
      : Context(labelled(label, value), where, Made{}) {}

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The contexts alive on this thread, outermost first, as the report shows
  // them ("with context:" and a line each); empty when there are none.
  static std::string current_report();

 private:
  struct Made {};
  Context(std::string text, SourceLocation where, Made);

  template <class T>
  static std::string labelled(std::string_view label, const T& value) {
    std::string text(label);
    text += " = ";
    append_diagnostic(text, value);
    return text;
  }

  std::string text_;
  SourceLocation where_;
  const Context* outer_;
};

}  // namespace harness

#define HARNESS_CONTEXT_JOIN2(a, b) a##b
#define HARNESS_CONTEXT_JOIN(a, b) HARNESS_CONTEXT_JOIN2(a, b)
// Adds `expression`, as written, and its value as context until the end of
// the enclosing scope.
#define HARNESS_CONTEXT(expression)                                                      \
  const ::harness::Context HARNESS_CONTEXT_JOIN(harness_context_, __LINE__)(#expression, \
                                                                            (expression))
