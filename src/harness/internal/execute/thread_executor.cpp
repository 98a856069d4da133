#include "execute/thread_executor.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <system_error>
#include <utility>

#include "execute/case_execution.h"
#include "execute/executors.h"
#include "execute/forked_copy.h"
#include "execute/suite_hooks.h"
#include "os/alternate_stack.h"
#include "os/crash_report.h"
#include "os/thread_name.h"

namespace kiv::harness::detail {
namespace {

// A case that has run this long gets its thread named after it. The
// scheduler looks at least every 100 ms, so the name shows within 200 ms.
constexpr std::chrono::milliseconds named_after{100};
// When the watch first looks at the run: the scheduler starts more slots
// once the cases have run a millisecond.
constexpr std::chrono::milliseconds first_look{1};

// Where the scheduler's thread hands its duties to the watch and takes them
// back. One for the process, as there is one guard, so one thread-mode run,
// at a time; never freed, so that a watch that ends after its run touches
// nothing freed, and nothing of it is the watch's to free, so that a watch
// that never looks at the run allocates nothing (a thread's first
// allocation sets up an arena of its own).
struct WatchPost {
  std::mutex lock;
  std::condition_variable changed;
  std::uintptr_t generation = 0;      // of the run watched now
  ThreadExecutor* watched = nullptr;  // none: the duties are back with the scheduler
  bool busy = false;                  // the watch is doing them
};

// The alternate signal stack of the scheduler's thread while it runs cases
// (one run at a time, as above): untouched unless a signal lands there.
std::span<char> scheduler_signal_stack() {
  alignas(16) static char memory[AlternateSignalStack::size];
  return memory;
}

WatchPost& watch_post() {
  static WatchPost& post = *new WatchPost;  // NOLINT: intentionally never freed
  return post;
}

// The watch of one run, by its generation.
void* watch_run(void* generation) {
  WatchPost& post = watch_post();
  std::unique_lock mine(post.lock);
  const auto watching = [&] {
    return post.generation == reinterpret_cast<std::uintptr_t>(generation) &&
           post.watched != nullptr;
  };
  // Nothing needs a look before more slots might start: a run finished by
  // then never meets the watch.
  if (watching()) {
    const PacingClock& clock = post.watched->clock();
    const auto first = clock.now() + first_look;
    while (watching() && clock.now() < first) clock.wait_until(mine, post.changed, first);
  }
  while (watching()) {
    ThreadExecutor& executor = *post.watched;
    post.busy = true;
    mine.unlock();
    const Steady::time_point next = executor.look();
    mine.lock();
    post.busy = false;
    post.changed.notify_all();
    if (!watching()) break;
    post.watched->clock().wait_until(mine, post.changed, next);
  }
  return nullptr;
}

}  // namespace

ThreadExecutor::ThreadExecutor(RunControl& control, const SignalGuard& guard, std::size_t slots)
    : control_(control), clock_(*control.settings().pacing_clock), guard_(guard), slots_(slots) {
  // A copy that a case forks ends in execute_case, before it could run
  // the rest of the run again.
  watch_for_forked_copies();
  if (control_.settings().capture) capture_.emplace();
}

ThreadExecutor::~ThreadExecutor() {
  finish();
}

bool ThreadExecutor::start(std::size_t slot, std::unique_lock<std::mutex>& held) {
  if (!began_) {
    began_ = clock_.now();
    if (slot == 0 && run_here_watched(held)) return true;
  }
  slots_[slot].alive = true;
  // The running threads go on while this one starts: starting a thread
  // takes as long as many trivial cases.
  held.unlock();
  std::optional<std::thread> started;
  try {
    started.emplace([this, slot] { work(slot); });
  } catch (const std::system_error&) {
  }
  held.lock();
  if (started) {
    slots_[slot].handle = started->native_handle();
    slots_[slot].thread = std::move(*started);
    return true;
  }
  slots_[slot].alive = false;
  if (std::none_of(slots_.begin(), slots_.end(), [](const Slot& s) { return s.alive; })) {
    // No thread to be had: the cases run here.
    slots_[slot].alive = true;
    held.unlock();
    work(slot, scheduler_signal_stack());
    held.lock();
  }
  return false;
}

bool ThreadExecutor::run_here_watched(std::unique_lock<std::mutex>& held) {
  WatchPost& post = watch_post();
  std::uintptr_t generation = 0;
  {
    const std::lock_guard mine(post.lock);
    generation = ++post.generation;
    post.watched = this;
  }
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t watch;
  // The generation is the argument.
  const int error =
      pthread_create(&watch, &attributes, &watch_run,
                     reinterpret_cast<void*>(generation));  // NOLINT(performance-no-int-to-ptr)
  pthread_attr_destroy(&attributes);
  if (error != 0) {
    const std::lock_guard mine(post.lock);
    post.watched = nullptr;
    return false;
  }
  guard_.watched_from_another_thread(true);
  slots_[0].alive = true;
  slots_[0].handle = pthread_self();
  held.unlock();
  work(0, scheduler_signal_stack());
  guard_.watched_from_another_thread(false);
  {
    // The duties come back here once the watch is not doing them.
    std::unique_lock mine(post.lock);
    post.watched = nullptr;
    post.changed.notify_all();
    post.changed.wait(mine, [&] { return !post.busy; });
  }
  held.lock();
  slots_[0].handle.reset();
  return true;
}

Steady::time_point ThreadExecutor::look() {
  std::unique_lock held(control_.lock());
  return control_.watch(held);
}

std::optional<SlotCase> ThreadExecutor::running(std::size_t slot) const {
  const auto& running = slots_[slot].running;
  if (!running) return std::nullopt;
  return SlotCase{running->index, running->since, false};
}

void ThreadExecutor::work(std::size_t slot, std::span<char> signal_stack) {
  // A case that overflows its stack still gets its crash reported.
  std::optional<AlternateSignalStack> alternate_stack;
  if (guard_.catches_crashes()) {
    if (signal_stack.empty()) {
      alternate_stack.emplace();
    } else {
      alternate_stack.emplace(signal_stack);
    }
  }
  ThreadCaseSettings::Thread thread_settings = settings_.this_thread();
  std::unique_lock lock(control_.lock());
  ++taking_cases_;
  while (!abandoned_) {
    const auto index = control_.take();
    if (!index) break;
    CaseResult result;
    std::string report;
    CapturedOutput output;
    slots_[slot].running = Running{*index, clock_.now(), &output};
    lock.unlock();
    run_case(*index, output, result, report);
    // Before the result is written anywhere: a limit or a signal action
    // the case left could end the harness at its next write or crash.
    settings_.restore(thread_settings);
    lock.lock();
    slots_[slot].running.reset();
    if (abandoned_) return;
    if (slots_[slot].named) {
      // Under the lock, so that the scheduler cannot name the thread after
      // its next case first.
      slots_[slot].named = false;
      name_this_thread(*first_name_);
    }
    control_.finished(*index, std::move(result), report);
  }
  // No case is left to take: the last slot out runs the tear-downs, still
  // alive, so that the run watches it as it watches a case (a crash there
  // stops the run and is reported).
  if (--taking_cases_ == 0 && !abandoned_) tear_down(lock);
  slots_[slot].alive = false;
  slot_ended_.notify_one();
}

void ThreadExecutor::run_case(std::size_t index, CapturedOutput& output, CaseResult& result,
                              std::string& report) {
  const ExecutionSettings& settings = control_.settings();
  const TestCase& test = *control_.plan()[index].test;
  if (settings.capture) StreamCapture::capture_this_thread_into(&output);
  set_running_case(&test.name);
  const auto start = settings.clock();
  Execution execution = execute_case(test);
  const auto time = settings.clock() - start;
  set_running_case(nullptr);
  StreamCapture::capture_this_thread_into(nullptr);
  result = result_of(execution);
  result.time = time;
  result.output = output.text();
  report = std::move(execution.report);
}

void ThreadExecutor::collect() {
  const auto now = clock_.now();
  for (Slot& slot : slots_) {
    if (slot.named || !slot.running || !slot.handle || now - slot.running->since < named_after) {
      continue;
    }
    if (!first_name_) first_name_ = thread_name(scheduler_thread_);
    name_thread(*slot.handle, control_.plan()[slot.running->index].test->name);
    slot.named = true;
  }
}

void ThreadExecutor::wait(std::unique_lock<std::mutex>& held, Steady::time_point until) {
  clock_.wait_until(held, slot_ended_, until);
}

// A case that crashed or exited is reported failed with what it wrote so
// far; when the thread that did it runs no case, every case running then
// is (one of them started that thread).
void ThreadExecutor::stop(CaughtSignal& caught) {
  abandoned_ = true;
  for (Slot& slot : slots_) {
    if (slot.thread.joinable()) slot.thread.detach();
  }
  if (caught.timeout && caught.case_name) {
    // Its thread runs on: what it wrote so far cannot be read safely.
    fail_running(*caught.case_name, false, EarlyEnd::timeout,
                 timeout_note(*caught.timeout) +
                     "; a case on a thread cannot be stopped, so the run ends here");
    return;
  }
  if (!caught.ends_process()) return;
  const EarlyEnd how = caught.exit ? EarlyEnd::exit : EarlyEnd::crash;
  if (caught.case_name) {
    fail_running(*caught.case_name, true, how,
                 "the case " + what_ended(caught) + (caught.exit ? " before it finished" : "") +
                     ", which ends the whole test process");
    return;
  }
  for (const Slot& slot : slots_) {
    if (slot.running) caught.suspects.push_back(control_.plan()[slot.running->index].test->name);
  }
  const std::size_t count = caught.suspects.size();
  for (const std::string_view suspect : caught.suspects) {
    fail_running(suspect, false, how,
                 "a thread that runs no case " + what_ended(caught) +
                     " while this case was running" +
                     (count > 1 ? " (one of " + std::to_string(count) + " cases)" : std::string()) +
                     ", which ends the whole test process");
  }
}

// `stopped`: the case's own thread is the one waiting in the handler, so
// what it wrote can be read; a suspect's thread may still be writing.
void ThreadExecutor::fail_running(std::string_view name, bool stopped, EarlyEnd how,
                                  std::string note) {
  const std::span<const PlannedCase> plan = control_.plan();
  const auto is_test = [&](const PlannedCase& planned) { return planned.test->name == name; };
  const auto running = std::find_if(slots_.begin(), slots_.end(), [&](const Slot& slot) {
    return slot.running && is_test(plan[slot.running->index]);
  });
  std::optional<std::chrono::nanoseconds> time;
  std::string output;
  std::size_t index = 0;
  if (running != slots_.end()) {
    index = running->running->index;
    time = clock_.now() - running->running->since;
    if (control_.settings().capture && stopped) output = running->running->output->text();
  } else {
    const auto planned = std::find_if(plan.begin(), plan.end(), is_test);
    if (planned == plan.end()) return;
    index = static_cast<std::size_t>(planned - plan.begin());
  }
  control_.ended_early(index, how, std::move(note), time, std::move(output));
}

void ThreadExecutor::tear_down(std::unique_lock<std::mutex>& held) {
  held.unlock();
  tear_down_suites([](std::string_view /*fixture*/) {},
                   [&](std::string failure) {
                     const std::lock_guard again(control_.lock());
                     control_.run_failed(std::move(failure));
                   });
  held.lock();
}

void ThreadExecutor::finish() {
  for (Slot& slot : slots_) {
    if (slot.thread.joinable()) slot.thread.join();
  }
}

std::unique_ptr<Executor> make_thread_executor(RunControl& control, const SignalGuard& guard,
                                               std::size_t slots) {
  return std::make_unique<ThreadExecutor>(control, guard, slots);
}

}  // namespace kiv::harness::detail
