// Which sections of a case each pass of its body enters. The sections met
// form a tree, known by name and place; a pass enters at most one section
// under each section it is in (and one at the top), never one whose every
// leaf has run, and never one twice. A section is done once it is left
// with every section found inside it done; left by unwinding, only the
// innermost section of the pass is (those around it may hold sections
// after the point it stopped at). The case runs another pass while a
// section at the top is not done and the pass before finished one, or
// while no pass has run the whole body and the last one stopped in a
// section at the top (sections after it may not have been met yet).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "kiv/harness/source_location.h"

namespace kiv::harness::detail {

// One section as a fresh process of the program follows it.
struct SectionStep {
  std::string name;
  std::string file;
  std::uint32_t line = 0;

  friend bool operator==(const SectionStep&, const SectionStep&) = default;
};

class SectionWalk {
 public:
  // Made around one run of a case on the calling thread; walks nest.
  SectionWalk();
  // A fresh process's walk: one pass that enters these sections alone, in
  // this order, one inside the other.
  explicit SectionWalk(std::vector<SectionStep> follow);
  ~SectionWalk();
  SectionWalk(const SectionWalk&) = delete;
  SectionWalk& operator=(const SectionWalk&) = delete;

  // The walk of the case this thread runs; nullptr outside any case.
  static SectionWalk* current();

  void start_pass();
  // After a pass: whether another has a section to run.
  bool another_pass() const;
  // " in section 'A' > 'B'" for the sections the pass entered, outer
  // first; empty when it entered none.
  std::string pass_path_text() const;
  // The sections the running pass has entered so far.
  std::vector<SectionStep> pass_steps() const;
  // "note: ..." lines: entries that did not run because their section ran
  // on that pass already, and, once the passes end, sections never run.
  std::string notes() const;

  bool enter(std::string_view name, const SourceLocation& where);
  void leave();

 private:
  using Key = std::tuple<std::string, std::uint32_t, std::string>;  // file, line, name
  struct Node {
    SectionStep step;
    Node* parent = nullptr;
    std::size_t depth = 0;
    std::map<Key, std::size_t> index;  // into `children`
    std::vector<std::unique_ptr<Node>> children;
    bool done = false;
    std::uint64_t entered_on = 0;        // the pass that entered it, 0 for none
    std::uint64_t child_entered_on = 0;  // the pass that entered one of its children
    bool reentry_noted = false;
    int uncaught_on_entry = 0;  // to tell a leave by unwinding
  };

  Node& child_of(Node& parent, std::string_view name, const SourceLocation& where);
  bool may_enter(const Node& node) const;
  void note_never_run(const Node& node, std::string& notes) const;

  Node root_;
  Node* open_ = &root_;
  std::uint64_t pass_ = 0;
  bool finished_one_ = false;
  bool stopped_at_top_ = false;  // the pass left a section at the top by unwinding
  bool ran_whole_body_ = false;  // a pass before met every section at the top
  std::vector<Node*> pass_path_;
  std::vector<SectionStep> follow_;
  bool following_ = false;
  std::string reentry_notes_;
  SectionWalk* outer_;
};

// "'A' > 'B'": a path of sections as a report names it.
std::string section_path_text(const std::vector<SectionStep>& steps);

// The steps as one line of text a request can carry, and back; nothing
// unless `text` reads exactly as encode_section_steps writes.
std::string encode_section_steps(const std::vector<SectionStep>& steps);
bool decode_section_steps(std::string_view text, std::vector<SectionStep>& steps);

}  // namespace kiv::harness::detail
