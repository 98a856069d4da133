/*
 * Decides, pass by pass, which sections of a case body run, by growing a tree of the sections met
 * and marking those that are done. A pass begins with start_pass, which puts open_ back at the
 * root; enter then moves open_ one level down and leave moves it back up, so the two must pair.
 * After the pass, another_pass reads what leave marked. The free functions reach the innermost
 * walk of the calling thread, and the step encoders turn a path of sections into text and back.
 */
#include "authoring/section_walk.h"

#include <exception>
#include <utility>

#include "kiv/harness/section.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

thread_local SectionWalk* walking = nullptr;

constexpr char hex_digits[] = "0123456789abcdef";

void append_hex(std::string& out, std::string_view text) {
  for (const char byte : text) {
    const auto value = static_cast<unsigned char>(byte);
    out += hex_digits[value >> 4];
    out += hex_digits[value & 0xf];
  }
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

// Appends to `out` and may leave part of the bytes there on failure; upper-case digits are
// refused, since append_hex writes none.
bool read_hex(std::string_view text, std::string& out) {
  if (text.size() % 2 != 0) return false;
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = hex_value(text[at]);
    const int low = hex_value(text[at + 1]);
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high << 4 | low);
  }
  return true;
}

bool read_line_number(std::string_view text, std::uint32_t& line) {
  if (text.empty() || text.size() > 9) return false;
  line = 0;
  for (const char digit : text) {
    if (digit < '0' || digit > '9') return false;
    line = line * 10 + static_cast<std::uint32_t>(digit - '0');
  }
  return true;
}

std::string place_text(const SectionStep& step) {
  return step.file + ":" + std::to_string(step.line);
}

}  // namespace

// Outside any walk a section is entered each time, so its body runs as plain code.
bool enter_section(std::string_view name, const SourceLocation& where) {
  return walking == nullptr || walking->enter(name, where);
}

void leave_section() {
  if (walking != nullptr) walking->leave();
}

std::string section_path_text(const std::vector<SectionStep>& steps) {
  std::string text;
  for (const SectionStep& step : steps) {
    if (!text.empty()) text += " > ";
    text += '\'' + text::escaped(step.name, '\'') + '\'';
  }
  return text;
}

// Each step as HEX(NAME),LINE,HEX(FILE); steps joined by '.'.
std::string encode_section_steps(const std::vector<SectionStep>& steps) {
  std::string text;
  for (const SectionStep& step : steps) {
    if (!text.empty()) text += '.';
    append_hex(text, step.name);
    text += ',' + std::to_string(step.line) + ',';
    append_hex(text, step.file);
  }
  return text;
}

bool decode_section_steps(std::string_view text, std::vector<SectionStep>& steps) {
  steps.clear();
  while (!text.empty()) {
    const std::size_t end = text.find('.');
    std::string_view field = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    // A '.' with nothing after it would otherwise end the loop as a success, though the encoder
    // never writes one.
    if (end != std::string_view::npos && text.empty()) return false;
    const std::size_t first = field.find(',');
    const std::size_t second = first == std::string_view::npos ? first : field.find(',', first + 1);
    if (second == std::string_view::npos) return false;
    SectionStep step;
    if (first == 0 || !read_hex(field.substr(0, first), step.name) ||
        !read_line_number(field.substr(first + 1, second - first - 1), step.line) ||
        !read_hex(field.substr(second + 1), step.file)) {
      return false;
    }
    steps.push_back(std::move(step));
  }
  return true;
}

SectionWalk::SectionWalk() : outer_(walking) {
  walking = this;
}

SectionWalk::SectionWalk(std::vector<SectionStep> follow) : SectionWalk() {
  follow_ = std::move(follow);
  following_ = true;
}

SectionWalk::~SectionWalk() {
  walking = outer_;
}

SectionWalk* SectionWalk::current() {
  return walking;
}

void SectionWalk::start_pass() {
  // Whether a pass met the whole body is known only once it has ended, so the next start judges
  // it; the first start has no pass to judge.
  if (pass_ > 0 && !stopped_at_top_) ran_whole_body_ = true;
  stopped_at_top_ = false;
  ++pass_;
  finished_one_ = false;
  pass_path_.clear();
  open_ = &root_;
}

bool SectionWalk::another_pass() const {
  // Repeating after a pass that finished no section could go on forever.
  if (following_ || !finished_one_) return false;
  // A pass stopped inside a section at the top never reached the sections
  // written after it; until a pass runs the whole body, they may exist.
  if (stopped_at_top_ && !ran_whole_body_) return true;
  for (const auto& child : root_.children) {
    if (!child->done) return true;
  }
  return false;
}

std::string SectionWalk::pass_path_text() const {
  if (pass_path_.empty()) return {};
  return " in section " + section_path_text(pass_steps());
}

std::vector<SectionStep> SectionWalk::pass_steps() const {
  std::vector<SectionStep> steps;
  steps.reserve(pass_path_.size());
  for (const Node* node : pass_path_) steps.push_back(node->step);
  return steps;
}

void SectionWalk::note_never_run(const Node& node, std::string& notes) const {
  for (const auto& child : node.children) {
    // A section never entered has no children in the tree, as these are met only while it is open,
    // so the recursion ends here.
    if (child->entered_on == 0) {
      std::vector<SectionStep> path;
      for (const Node* at = child.get(); at != &root_; at = at->parent) {
        path.insert(path.begin(), at->step);
      }
      notes += "note: section " + section_path_text(path) + " (" + place_text(child->step) +
               ") did not run: the passes ended before one reached it\n";
    } else {
      note_never_run(*child, notes);
    }
  }
}

std::string SectionWalk::notes() const {
  std::string notes = reentry_notes_;
  if (!following_ && !another_pass()) note_never_run(root_, notes);
  return notes;
}

SectionWalk::Node& SectionWalk::child_of(Node& parent, std::string_view name,
                                         const SourceLocation& where) {
  // The name is part of the key, so one line in a loop that makes different names yields separate
  // sections.
  Key key{std::string(where.file), where.line, std::string(name)};
  const auto [found, added] = parent.index.try_emplace(std::move(key), parent.children.size());
  if (added) {
    // Nodes are held by pointer so that open_, pass_path_ and `parent` stay valid while `children`
    // grows.
    auto node = std::make_unique<Node>();
    node->step = SectionStep{std::string(name), std::string(where.file), where.line};
    node->parent = &parent;
    node->depth = parent.depth + 1;
    parent.children.push_back(std::move(node));
  }
  return *parent.children[found->second];
}

bool SectionWalk::may_enter(const Node& node) const {
  if (following_) {
    // Top sections have depth 1 and match follow_[0]; deeper than the list, nothing is entered.
    const std::size_t at = node.depth - 1;
    return at < follow_.size() && follow_[at] == node.step && node.entered_on != pass_;
  }
  // With B and C inside A, pass 1 runs B and refuses C, since A's child_entered_on is already 1;
  // pass 2 enters A again, refuses B as done and runs C.
  return !node.done && node.entered_on != pass_ && node.parent->child_entered_on != pass_;
}

bool SectionWalk::enter(std::string_view name, const SourceLocation& where) {
  Node& node = child_of(*open_, name, where);
  if (!may_enter(node)) {
    if (node.entered_on == pass_ && !node.reentry_noted) {
      node.reentry_noted = true;
      // The pass's sections form one chain: the first ones are its outer ones.
      std::vector<SectionStep> path = pass_steps();
      // Drops the sections entered at or below this one's level: for a node of depth 2 only its
      // parent stays before it.
      path.resize(node.depth - 1);
      path.push_back(node.step);
      reentry_notes_ += "note: section " + section_path_text(path) + " (" + place_text(node.step) +
                        ") was reached again on the pass that ran it, and did not run again\n";
    }
    return false;
  }
  node.entered_on = pass_;
  // A case may itself run during unwinding, so leave compares against this count rather than zero.
  node.uncaught_on_entry = std::uncaught_exceptions();
  open_->child_entered_on = pass_;
  open_ = &node;
  pass_path_.push_back(&node);
  return true;
}

void SectionWalk::leave() {
  Node& node = *open_;
  if (&node == &root_) return;
  bool every_child_done = true;
  for (const auto& child : node.children) every_child_done = every_child_done && child->done;
  // Left by a failed check (or a skip, or an exception): the section it
  // ended in is done, but one around it may hold sections after that
  // point, not found yet, which a later pass finds.
  const bool unwinding = std::uncaught_exceptions() > node.uncaught_on_entry;
  // If B inside A throws, B is done but A is not; A's next pass refuses B and goes on to what
  // follows it.
  if (unwinding && node.child_entered_on == pass_) every_child_done = false;
  if (unwinding && node.parent == &root_) stopped_at_top_ = true;
  if (every_child_done && !node.done) {
    node.done = true;
    finished_one_ = true;
  }
  open_ = node.parent;
}

}  // namespace kiv::harness::detail
