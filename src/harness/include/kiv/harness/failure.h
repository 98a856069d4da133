// A failed check: its message, where it is written, and the context alive
// when it failed. Stopping checks throw it; continuing checks record it
// (see checks.h for the two forms).
#pragma once

#include <iosfwd>
#include <string_view>

#include "kiv/harness/detail/copied_box.h"
#include "kiv/harness/source_location.h"

namespace kiv::harness {

// Deliberately not a std::exception: a case's own catch of std::exception
// must not swallow a failed check.
//
// Its texts are kept by the library, so that this header, which every
// check needs, needs no <string>; they are std::strings all the same, for a
// file that includes <string>.
class Failure {
 public:
  // Takes the context alive on this thread now, for the report.
  Failure(std::string message, SourceLocation where);
  Failure(const Failure& other);
  Failure(Failure&& other) noexcept;
  Failure& operator=(const Failure& other);
  Failure& operator=(Failure&& other) noexcept;
  ~Failure();

  const std::string& message() const noexcept;
  const SourceLocation& where() const noexcept { return where_; }
  // "with context:" and its lines, or empty.
  const std::string& context() const noexcept;

 private:
  struct Texts;
  detail::CopiedBox<Texts> texts_;  // empty once moved from
  SourceLocation where_;
};

// Stops the case with a message of its own.
[[noreturn]] void fail(std::string_view message, SourceLocation where = SourceLocation::current());

// Records a failure with a message of its own; the case goes on and fails
// when it ends. On a thread the case started itself the failure is the
// running case's too (see checks.h).
void add_failure(std::string_view message, SourceLocation where = SourceLocation::current());

// Ends the running case as skipped: it is reported ignored, with `reason`,
// unless a continuing check failed before, which leaves it failed. Like a
// stopping check it throws (an object no catch of std::exception takes),
// so it ends the case only from the case's own thread.
[[noreturn]] void skip(std::string_view reason);

// Whether a continuing check of the case running on this thread has failed
// so far; false outside a case.
bool current_case_failed();

namespace detail {

// Stops the case (throws Failure) or records the failure and returns.
enum class Severity : bool { stop, go_on };
void report_failure(Severity severity, std::string message, SourceLocation where);

}  // namespace detail
}  // namespace kiv::harness
