#include "kiv/harness/context.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "authoring/own_text.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace detail {

struct ContextLine {
  std::string text;
  SourceLocation where;
  ContextChain* chain;
  // The exceptions in flight on its thread when it was made: more when it
  // ends, and one thrown during its life unwinds through it.
  int in_flight;
};

// Guards a chain for the few instructions of a context's start or end, or
// of a report. Only a context that ends on another thread than the one it
// was made on can find it held, so a wait is rare and short, and a context
// pays two atomic operations for it rather than a mutex's calls.
class ChainLock {
 public:
  void lock() {
    while (held_.exchange(true, std::memory_order_acquire)) std::this_thread::yield();
  }
  void unlock() { held_.store(false, std::memory_order_release); }

 private:
  std::atomic<bool> held_{false};
};

// The contexts alive in one chain, in the order they were made. The lock
// guards the list: a context may be destroyed on another thread than the
// one that reports, and it takes itself off the list before its text goes.
// It lives while a holder keeps it: the case or the thread it was made
// for, and each context listed in it.
struct ContextChain {
  std::atomic<std::size_t> holders{1};
  ChainLock lock;
  std::vector<const ContextLine*> alive;
  // The report of the contexts alive when an exception first unwound
  // through one of them, and the exceptions in flight then (0: none
  // kept). Fewer in flight later, and that exception was caught.
  std::string unwound;
  int unwound_in_flight = 0;
};

}  // namespace detail

namespace {

ContextChain* hold(ContextChain* chain) {
  chain->holders.fetch_add(1, std::memory_order_relaxed);
  return chain;
}

void release(ContextChain* chain) {
  if (chain != nullptr && chain->holders.fetch_sub(1, std::memory_order_acq_rel) == 1) delete chain;
}

// The chain of this thread outside any case, released when the thread ends.
struct ThreadChain {
  ContextChain* chain = nullptr;
  ThreadChain() = default;
  ThreadChain(const ThreadChain&) = delete;
  ThreadChain& operator=(const ThreadChain&) = delete;
  ~ThreadChain() { release(chain); }
};

void drop_unwound(ContextChain& chain) {
  chain.unwound.clear();
  chain.unwound_in_flight = 0;
}

// "with context:" and a line for each of `lines`; empty for none.
std::string report_of(const std::vector<const ContextLine*>& lines) {
  if (lines.empty()) return {};
  std::string report = "with context:";
  for (const ContextLine* line : lines) {
    const SourceLocation& where = line->where;
    report += "\n  ";
    report += where.file;
    report += ':' + std::to_string(where.line) + ':' + std::to_string(where.column) + ": ";
    report += line->text;
  }
  return report;
}

// A new line at the end of `chain`, made first if need be.
ContextLine* listed(ContextChain*& chain, std::string text, SourceLocation where) {
  if (chain == nullptr) chain = new ContextChain;
  const int in_flight = std::uncaught_exceptions();
  auto line = std::make_unique<ContextLine>(ContextLine{std::move(text), where, chain, in_flight});
  const std::lock_guard lock(chain->lock);
  if (chain->unwound_in_flight > in_flight) drop_unwound(*chain);
  chain->alive.push_back(line.get());
  hold(chain);
  return line.release();
}

std::string labelled(std::string_view label, printing::Shown value) {
  std::string text = own_text(label);
  text += " = ";
  value.append(text, value.value);
  return text;
}

// The case running on this thread, if any.
thread_local detail::CaseContexts* running_case = nullptr;
// The contexts of this thread outside any case.
thread_local ThreadChain outside_cases;

}  // namespace

namespace detail {

CaseContexts::CaseContexts() : outer_(running_case) {
  running_case = this;
}

CaseContexts::~CaseContexts() {
  running_case = outer_;
  if (chain_ == nullptr) return;
  {
    // What is still alive belongs to an ended case: it leaves the reports
    // now, and takes nothing off the list when it is destroyed later.
    const std::lock_guard lock(chain_->lock);
    chain_->alive.clear();
    drop_unwound(*chain_);
  }
  release(chain_);
}

std::string CaseContexts::thrown_report() {
  ContextChain* chain = running_case != nullptr ? running_case->chain_ : nullptr;
  if (chain == nullptr) return {};
  const std::lock_guard lock(chain->lock);
  std::string report =
      chain->unwound_in_flight != 0 ? std::move(chain->unwound) : report_of(chain->alive);
  drop_unwound(*chain);
  return report;
}

void CaseContexts::forget_unwound() {
  ContextChain* chain = running_case != nullptr ? running_case->chain_ : nullptr;
  if (chain == nullptr) return;
  const std::lock_guard lock(chain->lock);
  drop_unwound(*chain);
}

}  // namespace detail

ContextChain*& Context::chain_of_this_thread() {
  return running_case != nullptr ? running_case->chain_ : outside_cases.chain;
}

Context::Context(std::string_view note, SourceLocation where)
    : line_(listed(chain_of_this_thread(), own_text(note), where)) {}

Context::Context(std::string_view label, printing::Shown value, SourceLocation where, Made)
    : line_(listed(chain_of_this_thread(), labelled(label, value), where)) {}

Context::~Context() {
  ContextChain* chain = line_->chain;
  const int in_flight = std::uncaught_exceptions();
  {
    const std::lock_guard lock(chain->lock);
    if (in_flight != line_->in_flight || chain->unwound_in_flight != 0) {
      note_unwinding(*chain, *line_, in_flight);
    }
    // Usually the last one: contexts mostly end in the reverse order.
    const auto listed = std::find(chain->alive.rbegin(), chain->alive.rend(), line_);
    if (listed != chain->alive.rend()) chain->alive.erase(std::next(listed).base());
  }
  delete line_;
  release(chain);
}

std::string Context::current_report() {
  ContextChain* chain = chain_of_this_thread();
  if (chain == nullptr) return {};
  const std::lock_guard lock(chain->lock);
  return report_of(chain->alive);
}

// Called with the chain locked, before `line` leaves it. Only the thread
// whose chain it is counts its exceptions: another thread's are not the
// case's.
void Context::note_unwinding(ContextChain& chain, const ContextLine& line, int in_flight) {
  if (&chain != chain_of_this_thread()) return;
  if (chain.unwound_in_flight > in_flight) drop_unwound(chain);
  // The first context an exception unwinds through is the innermost one
  // where it was thrown: every context alive then was.
  if (in_flight > line.in_flight && chain.unwound_in_flight == 0) {
    chain.unwound = report_of(chain.alive);
    chain.unwound_in_flight = in_flight;
  }
}

}  // namespace kiv::harness
