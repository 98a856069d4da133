/*
 * Runs fixture-wide set-up and tear-down hooks and turns whatever ends them into messages. A
 * process-wide registry holds one state per fixture: enter_suite creates it on first use, runs the
 * set-up under that state's own lock and hands every later caller the stored ending.
 * tear_down_suites empties the registry and walks the states backwards. Both run hooks through
 * call_hook, which catches whatever they throw.
 */
#include "execute/suite_hooks.h"

#include <deque>
#include <mutex>
#include <unordered_map>
#include <utility>

#include "authoring/case_skip.h"
#include "authoring/soft_failures.h"
#include "kiv/harness/checks.h"
#include "kiv/harness/context.h"
#include "kiv/harness/exception_checks.h"
#include "kiv/harness/typed_test.h"
#include "kiv/text/quote.h"
#include "os/leaked_processes.h"

namespace kiv::harness::detail {
namespace {

// A fixture whose cases ran in this process.
struct SuiteState {
  explicit SuiteState(const SuiteHooks& suite_hooks) : hooks(&suite_hooks) {}

  const SuiteHooks* hooks;
  std::mutex lock;  // held while its set-up runs
  bool set_up_ran = false;
  std::optional<SuiteSetUpEnding> set_up_ending;
};

struct Suites {
  std::mutex lock;
  // A deque leaves its elements in place when it grows at the end, so the pointers in by_hooks
  // stay valid; a state holds a mutex and could not be moved anyway.
  std::deque<SuiteState> entered;  // in the order of their first cases
  std::unordered_map<const SuiteHooks*, SuiteState*> by_hooks;
};

// Never destroyed: a case's thread may still ask after the statics are gone.
Suites& suites() {
  static auto& kept = *new Suites;
  return kept;
}

std::string failure_text(const Failure& failure) {
  const SourceLocation& where = failure.where();
  std::string text = "at " + std::string(where.file) + ":" + std::to_string(where.line) + ":" +
                     std::to_string(where.column) + ":\n" + failure.message();
  if (!failure.context().empty()) text += "\n" + failure.context();
  return text;
}

struct HookRun {
  std::vector<std::string> failures;  // each a whole message
  std::optional<std::string> skip_reason;
};

// Calls a hook as a case is called: its continuing checks' failures first,
// then what ended it. `what` is "set-up" or "tear-down".
HookRun call_hook(const SuiteHooks& hooks, CaseFunction hook, std::string_view what) {
  const std::string failed =
      "the suite " + std::string(what) + " of fixture " + quoted_fixture_name(hooks) + " failed";
  HookRun run;
  // What ended the hook waits here, so that it can be listed after the continuing checks'
  // failures, which are only collected once the hook is over.
  std::optional<std::string> ended;
  const CaseContexts contexts;
  SoftFailures soft;
  try {
    const Outcome outcome = hook();
    if (!outcome.succeeded()) ended = failed + ": " + outcome.message();
  } catch (const Failure& failure) {
    ended = failed + " " + failure_text(failure);
  } catch (CaseSkip& skip) {
    // A skip is no failure by itself, but checks that failed before it are still added below, so a
    // run can carry both a reason and failures.
    run.skip_reason = std::move(skip.reason);
  } catch (...) {
    ended = "the suite " + std::string(what) + " of fixture " + quoted_fixture_name(hooks) +
            " threw " + describe_current_exception();
  }
  const KeptFailures recorded = soft.take();
  for (const Failure& failure : recorded.first) {
    run.failures.push_back(failed + " " + failure_text(failure));
  }
  // The note on omitted failures stands where they would have been, between the first and the last
  // ones kept.
  if (recorded.omitted != 0) {
    run.failures.push_back(SoftFailures::case_omitted_note(recorded.omitted));
  }
  for (const Failure& failure : recorded.last) {
    run.failures.push_back(failed + " " + failure_text(failure));
  }
  if (ended) run.failures.push_back(std::move(*ended));
  return run;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    if (!text.empty()) text += '\n';
    text += line;
  }
  return text;
}

SuiteState& state_of(const SuiteHooks& hooks) {
  Suites& all = suites();
  const std::lock_guard held(all.lock);
  // A new entry starts as null and is filled before the lock is released. That lock covers only
  // the lookup, so one fixture's slow set-up does not hold up another's.
  auto [place, added] = all.by_hooks.try_emplace(&hooks, nullptr);
  if (added) place->second = &all.entered.emplace_back(hooks);
  return *place->second;
}

}  // namespace

std::string quoted_fixture_name(const SuiteHooks& hooks) {
  return "`" + text::escaped(readable_type_name(hooks.naming()), '`') + "`";
}

std::optional<SuiteSetUpEnding> enter_suite(const SuiteHooks& hooks) {
  SuiteState& state = state_of(hooks);
  const std::lock_guard held(state.lock);
  if (!state.set_up_ran) {
    // Set even when there is no set-up hook or the hook fails, so the attempt is made once per
    // registered state.
    state.set_up_ran = true;
    if (hooks.set_up != nullptr) {
      HookRun run = call_hook(hooks, hooks.set_up, "set-up");
      // What it started serves the fixture's cases: no case's leak.
      spare_running_processes();
      // Failures win over a skip: a set-up with a failed continuing check that then calls skip
      // fails its cases instead of having them ignored.
      if (!run.failures.empty()) {
        state.set_up_ending = SuiteSetUpEnding{false, joined(run.failures)};
      } else if (run.skip_reason) {
        state.set_up_ending = SuiteSetUpEnding{true, std::move(*run.skip_reason)};
      }
    }
  }
  // Empty when the set-up succeeded or the fixture has none.
  return state.set_up_ending;
}

void tear_down_suites(const std::function<void(std::string_view fixture)>& before_each,
                      const std::function<void(std::string failure)>& failed) {
  std::deque<SuiteState> entered;
  {
    Suites& all = suites();
    const std::lock_guard held(all.lock);
    // Taking the states out under the lock lets the hooks below run without it.
    entered.swap(all.entered);
    all.by_hooks.clear();
  }
  for (auto state = entered.rbegin(); state != entered.rend(); ++state) {
    const SuiteHooks& hooks = *state->hooks;
    // An ending is stored for a skipped set-up as well as a failed one, so neither gets a
    // tear-down; a fixture without a set-up hook still does.
    if (hooks.tear_down == nullptr || state->set_up_ending) continue;
    before_each(quoted_fixture_name(hooks));
    HookRun run = call_hook(hooks, hooks.tear_down, "tear-down");
    for (std::string& failure : run.failures) failed(std::move(failure));
    // The misplaced skip is reported only when the tear-down has no other failure to show.
    if (run.skip_reason && run.failures.empty()) {
      failed("the suite tear-down of fixture " + quoted_fixture_name(hooks) + " called skip (\"" +
             text::escaped(*run.skip_reason, '"') + "\"), which only a case or a set-up may");
    }
  }
}

}  // namespace kiv::harness::detail
