// Sections: parts of a case's body that each run on a pass of their own.
//
//   kiv::harness::test("stack", [] {
//     std::vector<int> stack{1, 2};            // runs on every pass
//     KIV_SECTION("push") {
//       stack.push_back(3);
//       KIV_SECTION("then pop") {
//         stack.pop_back();
//         kiv::harness::require_eq(stack.size(), std::size_t{2});
//       }
//       KIV_SECTION("then clear") { stack.clear(); kiv::harness::require(stack.empty()); }
//     }
//     KIV_SECTION("pop") { stack.pop_back(); }
//   });
//
// The body runs once for each leaf section (here three times: push > then
// pop, push > then clear, pop); each pass enters one leaf not run yet and
// the sections on its way, skips every other section, and runs the code
// around them again (a fixture's case gets a fresh fixture each pass). A
// failed check ends its pass only, and names the pass's sections in its
// report. A section is known by its name and where it is written; one
// reached again on the same pass (in a loop) runs once, and the case's
// report notes the entry that did not run. Included on its own, so that
// files without sections do not compile it.
#pragma once

#include <string_view>

#include "kiv/harness/source_location.h"

namespace kiv::harness::detail {

// Whether the running case's pass enters the section written at `where`;
// outside a case, a section always runs.
bool enter_section(std::string_view name, const SourceLocation& where);
void leave_section();

// One entry of a section, for the statement the macro opens: true when the
// section runs now, in which case it is left when the statement ends (or a
// failed check unwinds it).
class SectionEntry {
 public:
  SectionEntry(std::string_view name, SourceLocation where = SourceLocation::current())
      : entered_(enter_section(name, where)) {}
  ~SectionEntry() {
    if (entered_) leave_section();
  }
  SectionEntry(const SectionEntry&) = delete;
  SectionEntry& operator=(const SectionEntry&) = delete;

  explicit operator bool() const { return entered_; }

 private:
  bool entered_;
};

}  // namespace kiv::harness::detail

#define KIV_SECTION_JOIN2(a, b) a##b
#define KIV_SECTION_JOIN(a, b) KIV_SECTION_JOIN2(a, b)
// Opens a section named `name` (a string literal or anything a
// std::string_view is made from); the statement or block after it is its
// body.
#define KIV_SECTION(name) KIV_SECTION_AS(name, KIV_SECTION_JOIN(harness_section_, __COUNTER__))
#define KIV_SECTION_AS(name, entry) \
  if (const ::kiv::harness::detail::SectionEntry entry{(name)}; entry)
