/*
 * Prepares the files named by the protocol and the logfile setting, feeds case events to their
 * reports, and completes them when the run ends. open() comes first, since it creates the
 * reporters that case_events() then wraps in one forwarding object. settle() comes last: it
 * removes the premature-exit marker after a normal end, finishes the logfile, and writes the XML
 * text gathered in memory to its file. Errors in open() are returned, while those in settle() are
 * added to the run's summary.
 */
#include "run/report_files.h"

#include <string>
#include <utility>

#include "kiv/text/quote.h"
#include "os/os_text.h"
#include "report/logfile.h"
#include "report/reporters.h"

namespace kiv::harness::detail {
namespace {

// An io error on a file a build system named.
HarnessError file_error(std::string_view doing, const ProtocolFile& file, int error_number) {
  std::string what = std::string(doing) + " " + std::string(file.variable) + " ";
  text::append_quoted(what, file.path);
  return HarnessError::io_when(what, describe_os_error(error_number));
}

// Hands the case events to the reports of the files; the end of the run
// is ReportFiles::settle's.
class CaseEvents final : public Reporter {
 public:
  // Either pointer may be null, which skips that report. Neither is owned, so the reporters must
  // outlive this object.
  CaseEvents(Reporter* xml, Reporter* logfile) : xml_(xml), logfile_(logfile) {}

  void run_started(std::size_t case_count) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->run_started(case_count);
    }
  }
  void case_started(const TestCase& test) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->case_started(test);
    }
  }
  void case_finished(const TestCase& test, const CaseResult& result) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->case_finished(test, result);
    }
  }
  void case_running_long(const TestCase& test, std::chrono::seconds running_for) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->case_running_long(test, running_for);
    }
  }
  // Left empty because settle() calls run_finished on both reporters itself; forwarding here as
  // well would finish them twice.
  void run_finished(const RunSummary& /*summary*/) override {}
  void pass_started(std::size_t pass, std::size_t passes) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->pass_started(pass, passes);
    }
  }
  void pass_finished(const PassSummary& pass) override {
    for (Reporter* reporter : {xml_, logfile_}) {
      if (reporter != nullptr) reporter->pass_finished(pass);
    }
  }

  std::optional<HarnessError> output_error() const override {
    // The XML report has no error to give here, as its file is written only in settle(), which
    // records a failure in the summary.
    return logfile_ != nullptr ? logfile_->output_error() : std::nullopt;
  }

 private:
  Reporter* xml_;
  Reporter* logfile_;
};

}  // namespace

ReportFiles::ReportFiles(const ProtocolFiles& files, const ReportSettings& settings)
    : files_(files), settings_(settings) {}

ReportFiles::~ReportFiles() = default;

std::optional<HarnessError> ReportFiles::open() {
  std::optional<HarnessError> first;
  // Keeps the first error only. A failed step does not stop the later ones, so the remaining files
  // are still opened.
  const auto note = [&](HarnessError error) {
    if (!first) first = std::move(error);
  };
  if (files_.shard_status) {
    if (const int error = touch_file(files_.shard_status->path)) {
      note(file_error("touching", *files_.shard_status, error));
    }
  }
  if (files_.premature_exit) {
    if (const int error = premature_exit_.create(files_.premature_exit->path)) {
      note(file_error("creating", *files_.premature_exit, error));
    }
  }
  if (settings_.logfile) {
    auto opened = open_logfile(settings_);
    if (auto* error = std::get_if<HarnessError>(&opened)) {
      note(std::move(*error));
    } else {
      logfile_ = std::move(std::get<std::unique_ptr<Reporter>>(opened));
    }
  }
  if (files_.xml_output) {
    if (const int error = xml_file_.open(files_.xml_output->path)) {
      note(file_error("opening", *files_.xml_output, error));
    } else {
      // Set only when the file opened, so settle() neither uses a null reporter nor writes to an
      // unopened file.
      xml_open_ = true;
      xml_ = make_junit_reporter(xml_out_, settings_);
    }
  }
  return first;
}

// Call after open(): before it both pointers are null and the events go nowhere.
std::unique_ptr<Reporter> ReportFiles::case_events() {
  return std::make_unique<CaseEvents>(xml_.get(), logfile_.get());
}

void ReportFiles::settle(RunSummary& summary, bool ended_normally) {
  // Done before the reports finish, so that a failed removal is already in the summary they
  // receive.
  if (ended_normally && files_.premature_exit) {
    if (const int error = premature_exit_.remove()) {
      summary.file_errors.push_back(file_error("removing", *files_.premature_exit, error).message);
    }
  }
  // Its lines are written as cases finish; nothing of them waits.
  if (logfile_) logfile_->run_finished(summary);
  if (xml_open_) {
    // Cleared first, so a second call does not write the XML again.
    xml_open_ = false;
    xml_->run_finished(summary);
    // A failure here comes after both reports have had the summary, so only the caller sees it.
    if (const int error = xml_file_.write(xml_sink_.text)) {
      summary.file_errors.push_back(file_error("writing", *files_.xml_output, error).message);
    }
  }
}

}  // namespace kiv::harness::detail
