#include "kiv/harness/run.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "authoring/case_retries.h"
#include "authoring/case_tags.h"
#include "authoring/case_timeout.h"
#include "authoring/child_call_request.h"
#include "authoring/listener_registry.h"
#include "authoring/registration.h"
#include "authoring/soft_failures.h"
#include "config/color_choices.h"
#include "config/formats.h"
#include "config/harness_error.h"
#include "config/option_bindings.h"
#include "config/option_table.h"
#include "config/options.h"
#include "config/progress_choices.h"
#include "config/settings.h"
#include "execute/child_call_answer.h"
#include "execute/scheduler.h"
#include "kiv/text/quote.h"
#include "os/broken_pipe.h"
#include "os/file_size_signal.h"
#include "os/open_descriptors.h"
#include "os/os_text.h"
#include "os/signal_guard.h"
#include "os/stdout_reservation.h"
#include "os/stream_holders.h"
#include "os/terminal_columns.h"
#include "plan/filter_expression.h"
#include "plan/selection.h"
#include "plan/sharding.h"
#include "plan/shuffle.h"
#include "report/fan_out.h"
#include "report/leak_text.h"
#include "report/listener_calls.h"
#include "report/listing.h"
#include "report/output.h"
#include "report/progress_display.h"
#include "report/reporter.h"
#include "report/reporters.h"
#include "report/run_session.h"
#include "run/report_files.h"
#include "run/run_context.h"
#include "run/run_state.h"
#include "run/state_file.h"

namespace kiv::harness {

// The implementation of the public names uses the library's internals.
using namespace detail;
namespace {

constexpr int failure_status = 101;

// Prints the harness's own failure and gives the status run() returns.
int fail(Output& err, const HarnessError& error) {
  err.text("error: " + error.message + "\n");
  err.flush();
  return failure_status;
}

// The status line: only above the pretty report, and by default only on a
// terminal that takes escape sequences, while the cases' own output is
// captured and cannot land in the middle of it.
bool draws_progress(const Settings& settings, bool err_is_terminal, const Environment& env) {
  if (settings.report.format != Format::pretty) return false;
  const ProgressChoice choice = settings.progress.value_or(ProgressChoice::automatic);
  if (const auto forced = progress_row(choice).forced) return *forced;
  const auto term = env("TERM");
  return err_is_terminal && term && !term->empty() && *term != "dumb" && settings.execution.capture;
}

bool colored(const Settings& settings, bool terminal) {
  if (const auto forced = color_row(settings.color).forced) return *forced;
  return settings.execution.capture && terminal && !settings.no_color;
}

// The report files that could not be written and what listeners threw,
// after the console's report.
void print_end_errors(Output& err, const RunSummary& summary) {
  for (const std::string& error : summary.file_errors) err.text("error: " + error + "\n");
  for (const std::string& error : summary.listener_errors) err.text("error: " + error + "\n");
}

std::string stop_advice(const CaughtSignal& caught) {
  if (caught.timeout) {
    return "; run with " + isolation_setting(Isolation::workers) +
           " to have a timeout stop only its own case";
  }
  if (caught.ends_process()) {
    return "; run with " + isolation_setting(Isolation::workers) + " to have " +
           (caught.crash ? "a crash" : "an exit") + " fail only its own case";
  }
  if (!caught.processes_left.empty()) {
    std::string ids;
    for (const pid_t pid : caught.processes_left) {
      ids += (ids.empty() ? "" : ", ") + std::to_string(pid);
    }
    const bool one = caught.processes_left.size() == 1;
    return "; every case's process was sent SIGKILL, but " +
           std::string(one ? "process " : "processes ") + ids + " had not ended when the " +
           "harness stopped waiting for " + (one ? "it" : "them") + ", and may still run";
  }
  return caught.processes_killed ? "; every case's process was killed" : "";
}

// What could not be recorded in the state directory; the run keeps its
// verdict.
void print_state_errors(Output& err, const RunState* state) {
  if (state == nullptr) return;
  for (const std::string& error : state->errors()) err.text("warning: " + error + "\n");
}

std::string rerun_needs_state_dir() {
  return "`--" + std::string(option_rows::rerun_failed.long_name) +
         "` needs a state directory: give `--" + std::string(option_rows::state_dir.long_name) +
         " " + std::string(option_rows::state_dir.value_name) + "` or set " +
         std::string(option_rows::state_dir.variable);
}

// Keeps of `plan` the cases to rerun, and says so when there are none.
std::optional<HarnessError> keep_reruns(Plan& plan, const RunState& state, Output& err,
                                        const std::string& program) {
  auto reruns = state.reruns();
  if (auto* error = std::get_if<HarnessError>(&reruns)) return std::move(*error);
  const auto& [recorded, names] = std::get<RunState::Reruns>(reruns);
  keep_named(plan, names);
  if (!plan.cases.empty()) return std::nullopt;
  const std::string quoted_program = "`" + text::escaped(program, '`') + "`";
  if (!recorded) {
    err.text("nothing to rerun: no run of " + quoted_program + " is recorded\n");
  } else if (names.empty()) {
    err.text("nothing to rerun: no case of " + quoted_program +
             " failed, timed out, crashed or was left unfinished in its last recorded run\n");
  } else {
    err.text("nothing to rerun: no selected case of " + quoted_program +
             " failed, timed out, crashed or was left unfinished in its last recorded run\n");
  }
  err.flush();
  return std::nullopt;
}

}  // namespace

int detail::run_with(const RunContext& context, std::span<const TestCase> registry) {
  // Every console write passes the status line, which is drawn only once a
  // run that asks for it starts.
  ProgressDisplay progress(*context.out, *context.err, *context.err, context.err_columns,
                           context.clock);
  Output err(progress.err_sink(), false);
  if (const auto duplicate = find_duplicate_name(registry)) {
    return fail(err, HarnessError::usage("the test name `" + text::escaped(*duplicate, '`') +
                                         "` is registered more than once"));
  }
  if (auto problem = find_tag_problem(registry)) {
    return fail(err, HarnessError::usage(std::move(*problem)));
  }
  if (auto problem = find_timeout_problem(registry)) {
    return fail(err, HarnessError::usage(std::move(*problem)));
  }
  if (auto problem = find_retry_problem(registry)) {
    return fail(err, HarnessError::usage(std::move(*problem)));
  }
  const Environment& env = context.environment;
  auto read = read_settings(context.args, env);
  if (const auto* error = std::get_if<HarnessError>(&read)) return fail(err, *error);
  Settings& settings = std::get<Settings>(read);
  settings.execution.clock = context.clock;
  settings.execution.long_running_after = context.long_running_after;
  if (settings.report.logfile) {
    err.text("warning: `--logfile` is deprecated\n");
    err.flush();
  }

  settings.report.progress_line = draws_progress(settings, context.err_is_terminal, env);
  // Without capture, cases write to the console between our lines, so
  // lines cannot wait. Below a status line they gather as on a pipe, so that
  // the line is put back after a batch of lines and not after each.
  Output out(
      progress.out_sink(), colored(settings, context.out_is_terminal),
      settings.execution.capture && (!context.out_is_terminal || settings.report.progress_line));
  const auto io_error = [&](std::string_view doing, const std::string& description) {
    return fail(err, HarnessError::io_when(std::string(doing), description));
  };
  if (settings.help) {
    out.text(help_text(settings.program));
    out.flush();
    return out.error() ? io_error("writing the help", *out.error()) : 0;
  }
  auto expression = filter_expression_of(settings.plan);
  if (const auto* error = std::get_if<HarnessError>(&expression)) return fail(err, *error);
  const auto& parsed_expression = std::get<std::optional<FilterExpression>>(expression);
  Plan plan =
      select_cases(registry, settings.plan, parsed_expression ? &*parsed_expression : nullptr);
  std::unique_ptr<RunState> state;
  if (settings.state_dir) {
    state = std::make_unique<RunState>(*settings.state_dir, settings.report.suite_name, registry);
  }
  if (settings.rerun_failed) {
    if (!state) return fail(err, HarnessError::usage(rerun_needs_state_dir()));
    if (auto error = keep_reruns(plan, *state, err, settings.report.suite_name)) {
      return fail(err, *error);
    }
  }
  if (settings.list) {
    write_listing(out, settings.report.format, plan.cases);
    return out.error() ? io_error("listing tests", *out.error()) : 0;
  }

  if (const auto error = settle_run(settings, env, &seed_from_clock)) return fail(err, *error);
  // Each part of the run takes its own part of the settled settings.
  const PlanSettings& planning = settings.plan;
  ExecutionSettings& execution = settings.execution;
  execution.pacing_clock = context.pacing_clock;
  // Taken before the harness opens any descriptor of its own.
  if (execution.isolation != Isolation::threads) {
    execution.program_descriptors = open_descriptors_above_standard();
  }
  const ReportSettings& reporting = settings.report;
  const ProtocolFiles& files = settings.files;

  // The shard is taken from the selection before shuffling, so that a seed
  // gives one order of a shard everywhere.
  if (planning.shard) keep_shard(plan, *planning.shard);
  if (planning.shuffle_seed) shuffle_with_seed(std::span(plan.cases), *planning.shuffle_seed);
  if (state) {
    if (const auto error = state->start(plan)) return fail(err, *error);
  }

  // Opened before the first case; a file that cannot be opened stops the
  // run before it, and every report says why.
  ReportFiles report_files(files, reporting);
  const std::optional<HarnessError> unopened = report_files.open();

  // The console's report first, so that its text for an event comes
  // before what the others write for it.
  std::vector<std::unique_ptr<Reporter>> reporters;
  // The status line first of all, so that it is erased before any report
  // of an event is written.
  // The durations of the cases' last recorded runs, for the status line's
  // estimate; it keeps a pointer to them for the run.
  RecordedDurations recorded;
  if (reporting.progress_line) {
    if (state) recorded = recorded_durations(*settings.state_dir, settings.report.suite_name);
    progress.draw_for(plan, state ? &recorded : nullptr);
    reporters.push_back(progress.case_events());
  }
  reporters.push_back(make_reporter(out, reporting));
  reporters.push_back(report_files.case_events());
  if (state) reporters.push_back(state->case_events());
  // The listeners last, so that they hear of an event once it is reported.
  ListenerCalls listeners(context.listeners, out);
  if (!context.listeners.empty()) reporters.push_back(listeners.case_events());
  const std::unique_ptr<Reporter> reporter = fan_out(std::move(reporters));
  RunSession session(*reporter, out, err, reporting);
  if (reporting.progress_line) session.show_progress_on(progress);
  if (unopened) session.stop_on(*unopened);

  // A check failing on a thread that runs no case is kept for the report.
  const SoftFailures::RunScope failures_elsewhere;
  const auto strays = [&](RunSummary& summary) {
    summary.stray_failures = SoftFailures::take_stray();
    for (const std::string& stray : summary.stray_failures) err.text("error: " + stray);
    for (const std::string& failure : summary.suite_failures) err.text("error: " + failure + "\n");
  };

  // Thread mode: what the cases leave holding a pipe of the program's does
  // not keep its reader waiting after the run (watched before standard
  // output is reserved, which the reserved copy still is).
  std::optional<StreamHolders> holders;
  if (execution.isolation == Isolation::threads) holders.emplace();
  const auto end_stream_holders = [&] {
    if (!holders) return;
    const std::vector<LeakedProcess> ended = holders->end();
    if (ended.empty()) return;
    err.text("warning: the cases left " + std::to_string(ended.size()) +
             (ended.size() == 1 ? " process" : " processes") +
             " running that held the program's standard output or error; killed at the end of "
             "the run: " +
             leaked_processes_text(ended) + "\n");
    err.flush();
  };
  // What cases print cannot land inside a document on standard output.
  if (format_row(reporting.format).writes_document && context.reserve_out) {
    context.reserve_out();
  }
  const auto started = execution.clock();
  reporter->run_started(plan.cases.size());
  const std::string isolating_setting = isolation_setting(Isolation::workers);
  {
    SignalGuard guard(execution.isolation == Isolation::threads, failure_status, isolating_setting);
    // The report of what finished, then the end of the process: on the
    // thread that noticed the signal, while a case may still run.
    const StopRun stop_run = [&](const CaughtSignal& caught) {
      RunSummary summary = session.summary(plan, execution.clock() - started);
      summary.interruption = stop_reason(caught);
      strays(summary);
      listeners.run_ended(summary);
      // A build system that stops a run still gets the report of what finished.
      report_files.settle(summary, false);
      if (state) state->end(plan);
      reporter->run_finished(summary);
      print_end_errors(err, summary);
      print_state_errors(err, state.get());
      // The cases the stop failed besides any the reason names.
      err.text("error: " + summary.interruption + while_running(caught.interrupted) +
               stop_advice(caught) + "\n");
      err.flush();
      end_stream_holders();
      guard.end_process(caught);
    };
    if (!unopened && reporting.passes == 1) {
      run_cases(plan.cases, execution, session, guard, stop_run);
    } else if (!unopened) {
      // Each pass runs the plan as a run of its own would: a fresh
      // executor, fresh processes in the process modes, the suite hooks
      // around its cases.
      for (std::size_t pass = 1; pass <= reporting.passes && session.may_start_more(); ++pass) {
        const auto pass_began = execution.clock();
        session.begin_pass(pass);
        run_cases(plan.cases, execution, session, guard, stop_run);
        if (guard.caught()) break;
        const bool pass_ok = session.end_pass(plan, execution.clock() - pass_began);
        if (!pass_ok && settings.until_fail) break;
      }
    }
    // A signal while cases ran on this very thread is noticed here.
    if (const auto caught = guard.caught()) stop_run(*caught);
  }
  RunSummary summary = session.summary(plan, execution.clock() - started);
  strays(summary);
  listeners.run_ended(summary);
  report_files.settle(summary, true);
  if (state) state->end(plan);
  reporter->run_finished(summary);
  err.flush();
  if (const std::string unrun = summary.unexplained_not_run(); !unrun.empty()) {
    err.text("error: " + unrun + "\n");
    err.flush();
  }
  print_end_errors(err, summary);
  print_state_errors(err, state.get());
  err.flush();
  end_stream_holders();
  if (const auto error = session.output_error()) return fail(err, *error);
  return summary.ok() ? 0 : failure_status;
}

namespace {

// Whether a standard descriptor is closed; poll() tells of all three at
// once.
struct ClosedStandardDescriptors {
  ClosedStandardDescriptors() {
    pollfd asked[] = {{STDIN_FILENO, 0, 0}, {STDOUT_FILENO, 0, 0}, {STDERR_FILENO, 0, 0}};
    known = poll(asked, 3, 0) >= 0;
    for (int descriptor = 0; descriptor < 3; ++descriptor) {
      closed[descriptor] = (asked[descriptor].revents & POLLNVAL) != 0;
    }
  }
  bool operator()(int descriptor) const {
    if (known) return closed[descriptor];
    return fcntl(descriptor, F_GETFD) == -1 && errno == EBADF;
  }
  bool known = false;
  bool closed[3]{};
};

// A closed standard descriptor would be handed out again by the next open,
// and the report would land in that file; park /dev/null there instead.
bool reserve_if_closed(int descriptor, const ClosedStandardDescriptors& is_closed) {
  if (!is_closed(descriptor)) return false;
  const int placeholder = open("/dev/null", O_RDWR);
  if (placeholder >= 0 && placeholder != descriptor) {
    dup2(placeholder, descriptor);
    close(placeholder);
  }
  return true;
}

}  // namespace

int run(int argc, char** argv, std::span<const TestCase> registry) {
  // A fresh process of this program, started to run one call in a child,
  // does that and nothing of a run.
  if (const char* request = std::getenv(child_call_variable)) answer_child_call(request, registry);
  note_requests_answered();
  // A closed pipe or a file at its size limit is an output error to report,
  // not a death by signal.
  ignore_broken_pipes();
  survive_file_size_limit();
  const ClosedStandardDescriptors closed;
  const bool stdout_closed = reserve_if_closed(STDOUT_FILENO, closed);
  reserve_if_closed(STDERR_FILENO, closed);
  reserve_if_closed(STDIN_FILENO, closed);

  StdioSink out(stdout, stdout_closed ? EBADF : 0);
  StdoutReservation reservation;
  StdioSink err(stderr);
  GatheredCases gathered;
  const auto cases = cases_of_run(registry, gathered);
  if (const auto* error = std::get_if<GatheringError>(&cases)) {
    Output err_output(err, false);
    return fail(err_output, HarnessError::usage(error->message));
  }
  RunContext context;
  for (int i = 0; i < argc; ++i) context.args.emplace_back(argv[i]);
  context.environment = process_environment();
  context.out = &out;
  context.err = &err;
  context.out_is_terminal = !stdout_closed && isatty(STDOUT_FILENO) == 1;
  context.err_is_terminal = isatty(STDERR_FILENO) == 1;
  context.err_columns = [] { return terminal_columns(STDERR_FILENO); };
  context.listeners = registered_listeners();
  if (!stdout_closed) {
    context.reserve_out = [&] {
      if (std::FILE* document = reservation.reserve()) out.redirect(document);
    };
  }
  return run_with(context, std::get<std::span<const TestCase>>(cases));
}

int run(int argc, char** argv) {
  return run(argc, argv, {});
}

}  // namespace kiv::harness
