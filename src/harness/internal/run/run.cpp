#include "kiv/harness/run.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "command_line/options.h"
#include "command_line/run_config.h"
#include "report/listing.h"
#include "report/output.h"
#include "report/reporter.h"
#include "run/process_runner.h"
#include "run/run_context.h"
#include "run/run_session.h"
#include "run/selection.h"
#include "run/shuffle.h"
#include "run/thread_runner.h"

namespace harness {
namespace {

constexpr int failure_status = 101;

class ErrorReport {
 public:
  explicit ErrorReport(Sink& sink) : err_(sink, false) {}
  Output& output() { return err_; }

  int fail(const std::string& message) {
    err_.text("error: " + message + "\n");
    err_.flush();
    return failure_status;
  }
  int io_error(const std::string& description) {
    return fail("io error when listing tests: " + description);
  }

 private:
  Output err_;
};

bool colored(ColorChoice choice, bool capture, bool terminal) {
  switch (choice) {
    case ColorChoice::always:
      return true;
    case ColorChoice::never:
      return false;
    case ColorChoice::automatic:
      break;
  }
  return capture && terminal;
}

// The logfile, closed when the run ends.
struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string_view base_name(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

int run_with(const RunContext& context, std::span<const TestCase> registry) {
  ErrorReport errors(*context.err);
  if (const auto duplicate = find_duplicate_name(registry)) {
    return errors.fail("the test name `" + std::string(*duplicate) +
                       "` is registered more than once");
  }
  const std::string_view program = context.args.empty() ? "..." : context.args.front();
  const std::span<const std::string_view> args =
      context.args.empty() ? std::span<const std::string_view>{}
                           : std::span<const std::string_view>(context.args).subspan(1);

  const Environment& env = context.environment;
  const bool unstable_mode = env("KIV_TEST_UNSTABLE") == "1";
  auto parsed = parse_options(args, unstable_mode);
  if (const auto* error = std::get_if<OptionError>(&parsed)) return errors.fail(error->message);
  const Options& options = std::get<Options>(parsed);
  if (options.logfile) {
    errors.output().text("warning: `--logfile` is deprecated\n");
    errors.output().flush();
  }

  const bool capture = capture_wanted(options, env);
  // Without capture, cases write to the console between our lines, so
  // lines cannot wait.
  Output out(*context.out, colored(options.color, capture, context.out_is_terminal),
             capture && !context.out_is_terminal);
  if (options.help) {
    out.text(help_text(program));
    out.flush();
    return out.error() ? errors.io_error(*out.error()) : 0;
  }
  Plan plan = select_cases(registry, options);
  if (options.list) {
    write_listing(out, options.format, plan.cases);
    return out.error() ? errors.io_error(*out.error()) : 0;
  }

  auto resolved = resolve_run_config(options, env, &seed_from_clock);
  if (const auto* error = std::get_if<std::string>(&resolved)) return errors.fail(*error);
  const RunConfig& config = std::get<RunConfig>(resolved);
  if (config.shuffle_seed) shuffle_with_seed(std::span(plan.cases), *config.shuffle_seed);

  std::unique_ptr<std::FILE, FileCloser> log_file;
  std::optional<StdioSink> log_sink;
  std::optional<Output> log;
  if (options.logfile) {
    log_file.reset(std::fopen(options.logfile->c_str(), "w"));
    if (!log_file) return errors.io_error(describe_os_error(errno));
    log.emplace(log_sink.emplace(log_file.get()), false);
  }

  const ReportStyle style{options.show_output, config.time, std::string(base_name(program))};
  const std::unique_ptr<Reporter> reporter = make_reporter(options.format, out, style);
  const SessionSettings session_settings{
      options.fail_fast, options.show_output,
      config.ensure_time ? std::optional(config.time.thresholds) : std::nullopt, config.time.shown};
  RunSession session(*reporter, out, errors.output(), log ? &*log : nullptr, session_settings);

  const auto started = context.clock();
  reporter->run_started(RunStart{plan.cases.size(), config.shuffle_seed, config.threads == 1});
  const RunnerSettings runner{config.threads, config.capture, context.clock,
                              context.long_running_after};
  if (config.isolation == Isolation::processes) {
    run_in_processes(plan.cases, runner, session);
  } else {
    run_in_threads(plan.cases, runner, session);
  }
  const RunSummary summary = session.summary(plan, context.clock() - started);
  reporter->run_finished(summary);

  if (const auto error = session.output_error()) return errors.io_error(*error);
  return summary.failed == 0 ? 0 : failure_status;
}

namespace {

// A closed standard descriptor would be handed out again by the next open,
// and the report would land in that file; park /dev/null there instead.
bool reserve_if_closed(int descriptor) {
  if (fcntl(descriptor, F_GETFD) != -1 || errno != EBADF) return false;
  const int placeholder = open("/dev/null", O_RDWR);
  if (placeholder >= 0 && placeholder != descriptor) {
    dup2(placeholder, descriptor);
    close(placeholder);
  }
  return true;
}

}  // namespace

int run(int argc, char** argv, std::span<const TestCase> registry) {
  // A closed pipe is an output error to report, not a death by signal.
  std::signal(SIGPIPE, SIG_IGN);
  const bool stdout_closed = reserve_if_closed(STDOUT_FILENO);
  reserve_if_closed(STDERR_FILENO);
  reserve_if_closed(STDIN_FILENO);

  StdioSink out(stdout, stdout_closed ? EBADF : 0);
  StdioSink err(stderr);
  RunContext context;
  for (int i = 0; i < argc; ++i) context.args.emplace_back(argv[i]);
  context.environment = process_environment();
  context.out = &out;
  context.err = &err;
  context.out_is_terminal = !stdout_closed && isatty(STDOUT_FILENO) == 1;
  return run_with(context, registry);
}

}  // namespace harness
