// Exceptions that leave a case, each thrown where other contexts were, or
// were not, alive: the report names the contexts alive at the throw, and
// no other. e2e_thrown_test.py runs it; every case fails on purpose.
#include <stdexcept>
#include <string>

#include "kiv/harness.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/harness/section.h"

namespace {

// Its context ends when it returns, before the case throws.
int count_in_helper() {
  const kiv::harness::Context counting("counting in the helper");
  return 3;
}

[[noreturn]] void open_journal(int attempt) {
  KIV_CONTEXT(attempt);
  throw std::runtime_error("disk full");
}

// Makes and ends a context of its own while an exception unwinds past it.
struct Cleanup {
  Cleanup() = default;
  Cleanup(const Cleanup&) = delete;
  Cleanup& operator=(const Cleanup&) = delete;
  ~Cleanup() { const kiv::harness::Context cleaning("cleaning up"); }
};

const kiv::harness::Registered thrown_under_one_context =
    kiv::harness::test("thrown_under_one_context", [] {
      const kiv::harness::Context opening("opening the journal");
      throw std::out_of_range("index 3");
    });

const kiv::harness::Registered thrown_under_two_contexts =
    kiv::harness::test("thrown_under_two_contexts", [] {
      const kiv::harness::Context request("request", std::string("put"));
      open_journal(2);
    });

const kiv::harness::Registered thrown_without_context =
    kiv::harness::test("thrown_without_context", [] { throw 7; });

const kiv::harness::Registered thrown_after_a_helper_context_ended =
    kiv::harness::test("thrown_after_a_helper_context_ended", [] {
      if (count_in_helper() == 3) throw std::runtime_error("after the helper");
    });

// The first exception unwinds through a context and is caught by a check:
// the second, thrown outside that context, is reported without it.
const kiv::harness::Registered thrown_after_a_caught_one =
    kiv::harness::test("thrown_after_a_caught_one", [] {
      kiv::harness::require_throws<std::runtime_error>([] { open_journal(1); });
      throw std::logic_error("the second");
    });

// The case catches the first one itself; the context made after it is the
// only one alive where the second is thrown.
const kiv::harness::Registered thrown_after_the_case_caught_one =
    kiv::harness::test("thrown_after_the_case_caught_one", [] {
      try {
        open_journal(1);
      } catch (const std::runtime_error&) {
      }
      const kiv::harness::Context retrying("retrying");
      throw std::logic_error("the second");
    });

// A context made and ended by a destructor during the unwinding was not
// alive where the exception was thrown.
const kiv::harness::Registered thrown_past_a_cleanup_with_a_context =
    kiv::harness::test("thrown_past_a_cleanup_with_a_context", [] {
      const kiv::harness::Context outer("outer");
      const Cleanup cleanup;
      throw std::runtime_error("past the cleanup");
    });

// A failed check unwinds a context on the first pass; the exception of the
// second pass, thrown where no context is alive, is reported without it.
const kiv::harness::Registered thrown_on_a_later_pass =
    kiv::harness::test("thrown_on_a_later_pass", [] {
      KIV_SECTION("checked") {
        const kiv::harness::Context checking("checking first");
        kiv::harness::require_eq(1, 2);
      }
      KIV_SECTION("thrown") {
        throw std::runtime_error("on the second pass");
      }
    });

}  // namespace

int main(int argc, char** argv) {
  return kiv::harness::run(argc, argv);
}
