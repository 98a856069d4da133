// Cases added at run time, by main before it calls kiv::harness::run, with a
// name computed then and any callable as the body (captures allowed):
//
//   int main(int argc, char** argv) {
//     for (const std::string& file : sample_files()) {
//       kiv::harness::add_case("parses::" + file, [file] { check_parses(file); })
//           .with_kind(kiv::harness::Kind::integration);
//     }
//     return kiv::harness::run(argc, argv, {});
//   }
//
// The handle takes the settings of kiv::harness::test (mark_ignored,
// expect_failure, with_kind, ...) and applies them to the added case. The
// harness owns the name, the body and the texts of the settings until the
// program ends. Added cases are gathered, sorted and refused on a duplicate
// name as self-registered ones are (registration.h). A death check or a case
// run in a process of its own starts the program again and finds its case by
// name: every process that runs main must add the same cases.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "kiv/harness/source_location.h"
#include "kiv/harness/test_case.h"

namespace kiv::harness {

namespace detail {

// A body of any callable type, called through one function pointer.
class AddedBody {
 public:
  virtual ~AddedBody() = default;
  virtual Outcome call() = 0;
};

template <class Body>
class AddedBodyOf final : public AddedBody {
 public:
  explicit AddedBodyOf(Body body) : body_(std::move(body)) {}

  Outcome call() override {
    using Result = std::remove_cvref_t<decltype(body_())>;
    check_body_result<Result>();
    if constexpr (std::is_void_v<Result>) {
      body_();
      return Outcome::success();
    } else if constexpr (std::is_same_v<Result, Outcome>) {
      return body_();
    } else {
      return outcome_of_status(body_());
    }
  }

 private:
  Body body_;
};

// Registers the case and returns its place among the added cases.
std::size_t add_run_time_case(std::string name, std::unique_ptr<AddedBody> body,
                              const SourceLocation& where);
// The descriptor of an added case, which its handle changes.
TestCase& added_case(std::size_t index);
// A copy of `text` that lives until the program ends.
std::string_view kept_text(std::string_view text);

}  // namespace detail

// The handle of an added case: each setting changes the registered case.
class AddedCase {
 public:
  explicit AddedCase(std::size_t index) : index_(index) {}

  const AddedCase& mark_ignored() const { return set(entry().mark_ignored()); }
  const AddedCase& mark_ignored(std::string_view reason) const {
    return set(entry().mark_ignored(detail::kept_text(reason)));
  }
  const AddedCase& expect_failure() const { return set(entry().expect_failure()); }
  const AddedCase& expect_failure_containing(std::string_view text) const {
    return set(entry().expect_failure_containing(detail::kept_text(text)));
  }
  const AddedCase& with_kind(Kind case_kind) const { return set(entry().with_kind(case_kind)); }
  const AddedCase& with_timeout(double seconds) const { return set(entry().with_timeout(seconds)); }
  const AddedCase& mark_compile_fail() const { return set(entry().mark_compile_fail()); }
  const AddedCase& mark_no_run() const { return set(entry().mark_no_run()); }
  const AddedCase& with_retries(int count) const { return set(entry().with_retries(count)); }
  template <class... Tags>
  requires(std::is_convertible_v<const Tags&, std::string_view>&&...) const AddedCase& with_tags(
      const Tags&... tags) const {
    (entry().tags.add(detail::kept_text(std::string_view(tags))), ...);
    return *this;
  }

 private:
  TestCase& entry() const { return detail::added_case(index_); }
  const AddedCase& set(const TestCase& changed) const {
    entry() = changed;
    return *this;
  }

  std::size_t index_;
};

// Adds a case to the cases of the next run. Call it before
// kiv::harness::run; an empty name is refused when the run gathers it.
template <class Body>
requires std::is_invocable_v<Body&> AddedCase
add_case(std::string name, Body body, SourceLocation where = SourceLocation::current()) {
  return AddedCase(detail::add_run_time_case(
      std::move(name), std::make_unique<detail::AddedBodyOf<Body>>(std::move(body)), where));
}

}  // namespace kiv::harness
