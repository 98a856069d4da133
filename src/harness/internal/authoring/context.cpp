#include "kiv/harness/context.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace detail {

// The contexts alive in one chain, in the order they were made. The lock
// guards the list: a context may be destroyed on another thread than the
// one that reports, and it takes itself off the list before its text goes.
struct ContextChain {
  std::mutex lock;
  std::vector<const Context*> alive;
};

}  // namespace detail

namespace {

// The case running on this thread, if any.
thread_local detail::CaseContexts* running_case = nullptr;
// The contexts of this thread outside any case.
thread_local std::shared_ptr<detail::ContextChain> outside_cases;

}  // namespace

namespace detail {

CaseContexts::CaseContexts() : outer_(running_case) {
  running_case = this;
}

CaseContexts::~CaseContexts() {
  running_case = outer_;
  if (chain_ == nullptr) return;
  // What is still alive belongs to an ended case: it leaves the reports
  // now, and takes nothing off the list when it is destroyed later.
  const std::lock_guard lock(chain_->lock);
  chain_->alive.clear();
}

}  // namespace detail

std::shared_ptr<detail::ContextChain>& Context::chain_of_this_thread() {
  return running_case != nullptr ? running_case->chain_ : outside_cases;
}

Context::Context(std::string_view note, SourceLocation where)
    : Context(std::string(note), where, Made{}) {}

Context::Context(std::string text, SourceLocation where, Made)
    : text_(std::move(text)), where_(where) {
  std::shared_ptr<detail::ContextChain>& chain = chain_of_this_thread();
  if (chain == nullptr) chain = std::make_shared<detail::ContextChain>();
  chain_ = chain;
  const std::lock_guard lock(chain_->lock);
  chain_->alive.push_back(this);
}

Context::~Context() {
  const std::lock_guard lock(chain_->lock);
  // Usually the last one: contexts mostly end in the reverse order.
  const auto listed = std::find(chain_->alive.rbegin(), chain_->alive.rend(), this);
  if (listed != chain_->alive.rend()) chain_->alive.erase(std::next(listed).base());
}

std::string Context::current_report() {
  const std::shared_ptr<detail::ContextChain>& chain = chain_of_this_thread();
  if (chain == nullptr) return {};
  const std::lock_guard lock(chain->lock);
  if (chain->alive.empty()) return {};
  std::string report = "with context:";
  for (const Context* context : chain->alive) {
    const SourceLocation& where = context->where_;
    report += "\n  ";
    report += where.file;
    report += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) + ": ";
    report += context->text_;
  }
  return report;
}

}  // namespace kiv::harness
