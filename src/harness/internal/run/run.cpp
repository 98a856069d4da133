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

#include "authoring/child_call_request.h"
#include "authoring/registration.h"
#include "authoring/soft_failures.h"
#include "config/harness_error.h"
#include "config/option_bindings.h"
#include "config/options.h"
#include "config/settings.h"
#include "execute/child_call_answer.h"
#include "execute/scheduler.h"
#include "kiv/text/quote.h"
#include "os/broken_pipe.h"
#include "os/file_size_signal.h"
#include "os/marker_files.h"
#include "os/os_text.h"
#include "os/report_file.h"
#include "os/signal_guard.h"
#include "os/stdout_reservation.h"
#include "plan/selection.h"
#include "plan/sharding.h"
#include "plan/shuffle.h"
#include "report/fan_out.h"
#include "report/listing.h"
#include "report/logfile.h"
#include "report/output.h"
#include "report/reporter.h"
#include "report/reporters.h"
#include "report/run_session.h"
#include "run/run_context.h"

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

bool colored(const Settings& settings, bool terminal) {
  switch (settings.color) {
    case ColorChoice::always:
      return true;
    case ColorChoice::never:
      return false;
    case ColorChoice::automatic:
      break;
  }
  return settings.capture && terminal && !settings.no_color;
}

// An io error on a file a build system named.
HarnessError file_error(std::string_view doing, const ProtocolFile& file, int error_number) {
  std::string what = std::string(doing) + " " + std::string(file.variable) + " ";
  text::append_quoted(what, file.path);
  return HarnessError::io_when(what, describe_os_error(error_number));
}

// "`a`", "`a`, `b`".
std::string case_names(const std::vector<const TestCase*>& cases) {
  std::string names;
  for (const TestCase* test : cases) {
    if (!names.empty()) names += ", ";
    names += "`" + text::escaped(test->name, '`') + "`";
  }
  return names;
}

// Why the cases that did not finish were not run.
std::string stop_reason(const CaughtSignal& caught) {
  if (!caught.ends_process()) return "the run was interrupted by " + describe_signal(caught.number);
  if (caught.test != nullptr) {
    return "the case `" + text::escaped(caught.test->name, '`') + "` " + what_ended(caught) +
           ", which ended the run";
  }
  std::string reason = "a thread that runs no case " + what_ended(caught);
  if (!caught.suspects.empty()) {
    reason += " while " + case_names(caught.suspects) +
              (caught.suspects.size() == 1 ? " was running" : " were running");
  }
  return reason + ", which ended the run";
}

std::string stop_advice(const CaughtSignal& caught, Isolation isolation) {
  if (caught.ends_process()) {
    return "; run with " + isolation_setting(Isolation::workers) + " to have " +
           (caught.crash ? "a crash" : "an exit") + " fail only its own case";
  }
  return isolation == Isolation::threads ? "" : "; every case's process was killed";
}

}  // namespace

int detail::run_with(const RunContext& context, std::span<const TestCase> registry) {
  Output err(*context.err, false);
  if (const auto duplicate = find_duplicate_name(registry)) {
    return fail(err, HarnessError::usage("the test name `" + text::escaped(*duplicate, '`') +
                                         "` is registered more than once"));
  }
  const Environment& env = context.environment;
  auto read = read_settings(context.args, env);
  if (const auto* error = std::get_if<HarnessError>(&read)) return fail(err, *error);
  Settings& settings = std::get<Settings>(read);
  settings.clock = context.clock;
  settings.long_running_after = context.long_running_after;
  if (settings.logfile) {
    err.text("warning: `--logfile` is deprecated\n");
    err.flush();
  }

  // Without capture, cases write to the console between our lines, so
  // lines cannot wait.
  Output out(*context.out, colored(settings, context.out_is_terminal),
             settings.capture && !context.out_is_terminal);
  const auto io_error = [&](const std::string& description) {
    return fail(err, HarnessError::io(description));
  };
  if (settings.help) {
    out.text(help_text(settings.program));
    out.flush();
    return out.error() ? io_error(*out.error()) : 0;
  }
  Plan plan = select_cases(registry, plan_settings(settings));
  if (settings.list) {
    write_listing(out, settings.format, plan.cases);
    return out.error() ? io_error(*out.error()) : 0;
  }

  if (const auto error = settle_run(settings, env, &seed_from_clock)) return fail(err, *error);
  // Each part of the run takes its own part of the settled settings.
  const PlanSettings planning = plan_settings(settings);
  const ExecutionSettings execution = execution_settings(settings);
  const ReportSettings reporting = report_settings(settings);
  const ProtocolFiles files = protocol_files(settings);

  // The shard is taken from the selection before shuffling, so that a seed
  // gives one order of a shard everywhere.
  if (planning.shard) keep_shard(plan, *planning.shard);
  if (planning.shuffle_seed) shuffle_with_seed(std::span(plan.cases), *planning.shuffle_seed);

  if (files.shard_status) {
    if (const int error = touch_file(files.shard_status->path)) {
      return fail(err, file_error("touching", *files.shard_status, error));
    }
  }
  PrematureExitMarker premature_exit;
  if (files.premature_exit) {
    if (const int error = premature_exit.create(files.premature_exit->path)) {
      return fail(err, file_error("creating", *files.premature_exit, error));
    }
  }

  std::unique_ptr<Reporter> logfile;
  if (reporting.logfile) {
    auto opened = open_logfile(reporting);
    if (const auto* error = std::get_if<HarnessError>(&opened)) return fail(err, *error);
    logfile = std::move(std::get<std::unique_ptr<Reporter>>(opened));
  }

  // The console's report first, so that its text for an event comes
  // before what the others write for it.
  std::vector<std::unique_ptr<Reporter>> reporters;
  reporters.push_back(make_reporter(out, reporting));
  // The JUnit report a build system asked for gathers here and is written
  // when the run ends; it never shares a descriptor with what cases print.
  StringSink xml_sink;
  Output xml_out(xml_sink, false);
  if (files.xml_output) reporters.push_back(make_junit_reporter(xml_out, reporting));
  if (logfile) reporters.push_back(std::move(logfile));
  const std::unique_ptr<Reporter> reporter = fan_out(std::move(reporters));
  RunSession session(*reporter, out, err, reporting);

  // The JUnit report a build system asked for, written whole at the end.
  const auto write_xml_report = [&]() -> std::optional<HarnessError> {
    if (!files.xml_output) return std::nullopt;
    const int error = write_file_whole(files.xml_output->path, xml_sink.text);
    if (error == 0) return std::nullopt;
    return file_error("writing", *files.xml_output, error);
  };

  // A check failing on a thread that runs no case is kept for the report.
  const SoftFailures::RunScope failures_elsewhere;
  const auto strays = [&](RunSummary& summary) {
    summary.stray_failures = SoftFailures::take_stray();
    for (const std::string& stray : summary.stray_failures) err.text("error: " + stray);
  };

  // What cases print cannot land inside a document on standard output.
  if ((reporting.format == Format::json || reporting.format == Format::junit) &&
      context.reserve_out) {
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
      reporter->run_finished(summary);
      // A build system that stops a run still gets the report of what finished.
      if (const auto error = write_xml_report()) fail(err, *error);
      err.text("error: " + summary.interruption + stop_advice(caught, execution.isolation) + "\n");
      err.flush();
      guard.end_process(caught);
    };
    run_cases(plan.cases, execution, session, guard, stop_run);
    // A signal while cases ran on this very thread is noticed here.
    if (const auto caught = guard.caught()) stop_run(*caught);
  }
  RunSummary summary = session.summary(plan, execution.clock() - started);
  strays(summary);
  reporter->run_finished(summary);
  err.flush();
  if (summary.failed == 0 && summary.run_error.empty() && summary.interruption.empty() &&
      summary.stray_failures.empty() && summary.not_run != 0) {
    err.text("error: " + summary.run_failure() + "\n");
    err.flush();
  }

  if (const auto error = write_xml_report()) return fail(err, *error);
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
