// Context for failure reports: while a Context lives on the case's thread,
// every failure reported there (stopping or continuing) lists it, after
// the message, outermost first, each line with where the context was made:
//
//   for (const Row& row : rows) {
//     const kiv::harness::Context row_context("row", row.name);  // row = "ten"
//     KIV_CONTEXT(row.input);                         // row.input = "10"
//     kiv::harness::require_eq(parse(row.input), row.value);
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
//
// An exception that leaves the case lists the contexts alive where it was
// thrown: the first context that its unwinding destroys keeps them.
//
// A context belongs to the case during which it was made, and no report
// shows it once that case has ended, whether it was destroyed or not (one
// leaked, or handed to another thread); contexts may be destroyed in any
// order and on any thread.
#pragma once

#include <iosfwd>
#include <string_view>

#include "kiv/harness/diagnostic.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

class Context;

namespace detail {

// The contexts alive on one thread during one case, or outside any case,
// shared by them and by what made them; kept by the library.
struct ContextChain;
// One context's line, kept by the library.
struct ContextLine;

// Made by the harness around each case, on the case's thread: the
// contexts made there while it lives are the case's, and when it ends
// they leave every report.
class CaseContexts {
 public:
  CaseContexts();
  ~CaseContexts();
  CaseContexts(const CaseContexts&) = delete;
  CaseContexts& operator=(const CaseContexts&) = delete;

  // Inside the handler of an exception that left the running case: its
  // contexts where it was thrown, as the report shows them ("with
  // context:" and a line each; empty for none). Those are the contexts
  // alive when it first unwound through one of the case's contexts, else
  // those alive now.
  static std::string thrown_report();
  // After an exception is caught inside the running case: the contexts it
  // unwound through are no later exception's.
  static void forget_unwound();

 private:
  friend class ::kiv::harness::Context;
  ContextChain* chain_ = nullptr;  // made with the case's first context
  CaseContexts* outer_;
};

}  // namespace detail

class Context {
 public:
  explicit Context(std::string_view note, SourceLocation where = SourceLocation::current());

  template <class T>
  Context(std::string_view label, const T& value, SourceLocation where = SourceLocation::current())
      : Context(label, detail::printing::shown(value), where, Made{}) {}

  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  // The contexts alive on this thread, outermost first, as the report shows
  // them ("with context:" and a line each); empty when there are none.
  static std::string current_report();

 private:
  struct Made {};
  // "label = " and the value's diagnostic form.
  Context(std::string_view label, detail::printing::Shown value, SourceLocation where, Made);

  // The chain of the case running on this thread, or the thread's own
  // outside cases; null until a context is made there.
  static detail::ContextChain*& chain_of_this_thread();
  // Keeps the contexts alive where an exception was thrown for the case's
  // report, when this one ends by the exception's unwinding.
  static void note_unwinding(detail::ContextChain& chain, const detail::ContextLine& line,
                             int in_flight);

  // Its text and where it was made, listed in its chain, which it keeps
  // alive: a context destroyed after its case ended still finds it.
  detail::ContextLine* line_;
};

}  // namespace kiv::harness

#define KIV_CONTEXT_JOIN2(a, b) a##b
#define KIV_CONTEXT_JOIN(a, b) KIV_CONTEXT_JOIN2(a, b)
// Adds `expression`, as written, and its value as context until the end of
// the enclosing scope.
#define KIV_CONTEXT(expression)                                                           \
  const ::kiv::harness::Context KIV_CONTEXT_JOIN(harness_context_, __LINE__)(#expression, \
                                                                             (expression))
