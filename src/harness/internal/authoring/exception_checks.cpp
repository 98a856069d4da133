/*
 * Runs a callable, judges what it throws and reports at most one problem per check. Both checks
 * catch everything, build the problem text inside the handler while the exception is still
 * current, and pass it to report_if after the handler has ended. The describing functions take no
 * exception argument: they rethrow the current one to learn its type, so they may only be called
 * inside a catch.
 */
#include "kiv/harness/exception_checks.h"

#include <cxxabi.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "kiv/harness/context.h"
#include "kiv/harness/diagnostic.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace detail {
namespace {

std::string demangled(const char* mangled) {
  int status = 0;
  // __cxa_demangle allocates with malloc, so the deleter has to be free. When it fails, the
  // mangled name is used as it stands.
  const std::unique_ptr<char, decltype(&std::free)> name(
      abi::__cxa_demangle(mangled, nullptr, nullptr, &status), &std::free);
  return status == 0 && name ? std::string(name.get()) : std::string(mangled);
}

}  // namespace

std::string type_name(const std::type_info& type) {
  return demangled(type.name());
}

std::string describe_current_exception() {
  try {
    throw;
  } catch (const std::exception& thrown) {
    // A what() of the thrower's own may give no text at all.
    const char* const what = thrown.what();
    if (what == nullptr) return type_name(typeid(thrown)) + " (its what() returned nullptr)";
    return type_name(typeid(thrown)) + ": " + diagnostic(std::string_view(what));
  } catch (...) {
    const std::type_info* type = abi::__cxa_current_exception_type();
    return (type != nullptr ? type_name(*type) : std::string("an unknown type")) +
           " (not a std::exception: no message)";
  }
}

namespace {

std::string message_lacks_text(const std::type_info& type, std::string_view message,
                               std::string_view text) {
  return "the call threw " + type_name(type) +
         " as expected, but its message does not contain the text\nmessage: " +
         diagnostic(message) + "\n   text: " + diagnostic(text);
}

// Inside a catch: a failed check passes through; anything else is
// described.
std::string describe_unless_failure() {
  try {
    throw;
  } catch (const Failure&) {
    // This leaves the whole check, since a throw from inside a handler is not caught by the same
    // try. A Failure the call was not expected to throw so keeps its own message.
    throw;
  } catch (...) {
    return describe_current_exception();
  }
}

void report_if(Severity severity, std::optional<std::string> problem, SourceLocation where) {
  if (problem) report_failure(severity, std::move(*problem), where);
}

}  // namespace

void throws_check(Severity severity, ErasedCall call, void* callable,
                  const std::type_info& expected, CaughtProbe probe,
                  std::optional<std::string_view> text, SourceLocation where) {
  const std::string expectation = "expected the call to throw " + type_name(expected);
  std::optional<std::string> problem;
  bool returned = false;
  try {
    call(callable);
    returned = true;
  } catch (...) {
    CaseContexts::forget_unwound();
    const Caught caught = probe();
    if (!caught.expected) {
      problem = expectation + ", but it threw " + describe_unless_failure();
    } else if (text && caught.what == nullptr) {
      // A null what() has to be ruled out before the next branch, which builds a string_view from
      // it.
      problem = "the call threw " + type_name(*caught.type) +
                " as expected, but its what() returned nullptr, which has no text\n   text: " +
                diagnostic(*text);
    } else if (text && std::string_view(caught.what).find(*text) == std::string_view::npos) {
      problem = message_lacks_text(*caught.type, caught.what, *text);
    }
  }
  if (returned) problem = expectation + ", but it returned normally";
  // Reported outside the try, so that whatever report_failure throws cannot be mistaken for an
  // exception of the call.
  report_if(severity, std::move(problem), where);
}

void no_throw_check(Severity severity, ErasedCall call, void* callable, SourceLocation where) {
  std::optional<std::string> problem;
  try {
    call(callable);
  } catch (...) {
    CaseContexts::forget_unwound();
    problem = "expected the call not to throw, but it threw " + describe_unless_failure();
  }
  report_if(severity, std::move(problem), where);
}

}  // namespace detail
}  // namespace kiv::harness
