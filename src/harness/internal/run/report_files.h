// The files a run writes besides its console report: XML_OUTPUT_FILE, the
// logfile, TEST_PREMATURE_EXIT_FILE and TEST_SHARD_STATUS_FILE. Each is
// opened before the first case, so that nothing a case does to the process
// (chdir, umask, clearenv) moves it or changes its mode, and settled before
// the console's report ends, so that a file that cannot be written fails
// the run in every report.
#pragma once

#include <memory>
#include <optional>

#include "config/harness_error.h"
#include "config/slices.h"
#include "os/marker_files.h"
#include "os/report_file.h"
#include "report/output.h"
#include "report/reporter.h"
#include "report/sink.h"

namespace kiv::harness::detail {

class ReportFiles {
 public:
  // `files` and `settings` must outlive the object.
  ReportFiles(const ProtocolFiles& files, const ReportSettings& settings);
  ReportFiles(const ReportFiles&) = delete;
  ReportFiles& operator=(const ReportFiles&) = delete;
  ~ReportFiles();

  // Opens every file the run names; gives the first failure, as the
  // harness reports it, on which the run is to stop before its first case.
  // The files that could be opened still take the report of that.
  std::optional<HarnessError> open();

  // The case events for the reports of the open files; its output error is
  // the logfile's. Its run_finished does nothing: settle() ends them.
  std::unique_ptr<Reporter> case_events();

  // Ends the reports of the files with `summary`, before the console's
  // report ends: removes the premature exit file when the run ended
  // normally (a run a signal or a crash ends leaves it), then writes the
  // JUnit report. Each file that cannot be written or removed joins
  // `summary.file_errors`. Once.
  void settle(RunSummary& summary, bool ended_normally);

 private:
  const ProtocolFiles& files_;
  const ReportSettings& settings_;
  PrematureExitMarker premature_exit_;
  ReportFile xml_file_;
  bool xml_open_ = false;
  // The JUnit report gathers here and is written when the run ends; it
  // never shares a descriptor with what cases print.
  StringSink xml_sink_;
  Output xml_out_{xml_sink_, false};
  std::unique_ptr<Reporter> xml_;
  std::unique_ptr<Reporter> logfile_;
};

}  // namespace kiv::harness::detail
