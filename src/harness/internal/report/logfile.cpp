#include "report/logfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "config/time_thresholds.h"
#include "kiv/text/quote.h"
#include "os/file_identity.h"
#include "os/os_text.h"
#include "report/leak_text.h"
#include "report/output.h"
#include "report/sink.h"

namespace kiv::harness::detail {
namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Writes to the file only while its descriptor is still the one opened
// (see file_identity.h); once a case closed it, every write is EBADF.
class HeldFileSink final : public Sink {
 public:
  explicit HeldFileSink(std::FILE* file)
      : file_(file), identity_(FileIdentity::of(fileno(file))), sink_(file) {}
  int write(std::string_view bytes) override { return held() ? sink_.write(bytes) : EBADF; }
  bool held() const { return identity_.matches(fileno(file_)); }

 private:
  std::FILE* file_;
  FileIdentity identity_;
  StdioSink sink_;
};

class LogfileReporter final : public Reporter {
 public:
  LogfileReporter(File file, std::string path, bool show_time)
      : file_(std::move(file)), sink_(file_.get()), path_(std::move(path)), show_time_(show_time) {}
  LogfileReporter(const LogfileReporter&) = delete;
  LogfileReporter& operator=(const LogfileReporter&) = delete;
  // A descriptor a case closed is not closed again: its number may be the
  // case's own by now.
  ~LogfileReporter() override {
    if (!sink_.held()) static_cast<void>(file_.release());
  }

  void run_started(std::size_t /*case_count*/) override {}
  void case_started(const TestCase& /*test*/) override {}
  void case_running_long(const TestCase& /*test*/, std::chrono::seconds /*running_for*/) override {}

  void case_finished(const TestCase& test, const CaseResult& result) override {
    log_.text(line_of(test, result));
    log_.flush();
  }

  // A signal or an exit may end the process right after the report,
  // without closing the file: nothing of it may wait in a buffer then.
  void run_finished(const RunSummary& /*summary*/) override {
    log_.flush();
    if (sink_.held()) std::fflush(file_.get());
  }

  std::optional<HarnessError> output_error() const override {
    if (const auto& error = log_.error()) return HarnessError::logfile("writing", path_, *error);
    return std::nullopt;
  }

 private:
  // One line per result whatever a note or a name holds: line breaks and
  // other characters that do not print are escaped, so that no message can
  // end its line early and forge another result.
  std::string line_of(const TestCase& test, const CaseResult& result) const {
    std::string line;
    switch (result.verdict) {
      case Verdict::passed:
        line = "ok";
        break;
      case Verdict::failed:
        line = "failed";
        if (result.message_is_note) {
          line += ": ";
          text::append_escaped(line, result.message);
        }
        break;
      case Verdict::failed_time_limit:
        line = "failed (time limit exceeded)";
        break;
      case Verdict::ignored:
        line = "ignored";
        if (!result.message.empty()) {
          line += ": ";
          text::append_escaped(line, result.message);
        }
        break;
    }
    line += ' ';
    text::append_escaped(line, test.name);
    if (show_time_ && result.time) line += " <" + format_seconds(*result.time) + ">";
    // A failure for the leak says it already.
    if (!result.leaked.empty() && result.early_end != EarlyEnd::leak) {
      line += " (" + leak_note(result.leaked) + ")";
    }
    line += '\n';
    return line;
  }

  File file_;
  HeldFileSink sink_;
  Output log_{sink_, false};
  std::string path_;
  bool show_time_;
};

}  // namespace

std::variant<std::unique_ptr<Reporter>, HarnessError> open_logfile(const ReportSettings& settings) {
  const std::string path = settings.logfile.value_or("");
  // As a report file: O_NONBLOCK only for the open, so that a FIFO nobody
  // reads is an error (ENXIO) instead of a wait without end; and no
  // program a case starts holds the file.
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  const int flags = descriptor < 0 ? -1 : fcntl(descriptor, F_GETFL);
  File file(flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0
                ? nullptr
                : fdopen(descriptor, "w"));
  if (!file) {
    const int error = errno;
    if (descriptor >= 0) close(descriptor);
    return HarnessError::logfile("opening", path, describe_os_error(error));
  }
  // Each line is written at once anyway; unbuffered, nothing of it can be
  // left for the exit's flush to write through a descriptor a case closed.
  std::setvbuf(file.get(), nullptr, _IONBF, 0);
  return std::make_unique<LogfileReporter>(std::move(file), path, settings.time.shown);
}

}  // namespace kiv::harness::detail
