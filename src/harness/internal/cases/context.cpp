/*
 * Keeps a chain of notes per thread to be added to reports. A Context puts itself at the head when
 * built and restores the previous head when destroyed, so contexts must end in reverse order on
 * the thread that made them.
 */
#include "kiv/harness/context.h"

#include <vector>

namespace harness {
namespace {

// The innermost context of this thread's case.
thread_local const Context* innermost = nullptr;

}  // namespace

Context::Context(std::string_view note, SourceLocation where)
    : Context(std::string(note), where, Made{}) {}

// outer_ takes the old head before the body replaces it.
Context::Context(std::string text, SourceLocation where, Made)
    : text_(std::move(text)), where_(where), outer_(innermost) {
  innermost = this;
}

Context::~Context() {
  innermost = outer_;
}

std::string Context::current_report() {
  std::vector<const Context*> chain;
  for (const Context* context = innermost; context != nullptr; context = context->outer_) {
    chain.push_back(context);
  }
  if (chain.empty()) return {};
  std::string report = "with context:";
  // The chain starts at the innermost context, so reading it backwards prints the outermost first.
  for (auto context = chain.rbegin(); context != chain.rend(); ++context) {
    const SourceLocation& where = (*context)->where_;
    report += "\n  ";
    report += where.file;
    report += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) + ": ";
    report += (*context)->text_;
  }
  return report;
}

}  // namespace harness
