// A report file that a build system collects after the run: opened when the
// run starts, written whole when it ends.
#pragma once

#include <string>
#include <string_view>

#include "os/file_identity.h"
#include "os/pinned_path.h"

namespace kiv::harness::detail {

class ReportFile {
 public:
  ReportFile() = default;
  ReportFile(const ReportFile&) = delete;
  ReportFile& operator=(const ReportFile&) = delete;
  // Removes the file beside the report that was never written.
  ~ReportFile();

  // Opens, now, what `path` leads to, so that neither the working directory
  // nor the umask that a case leaves behind decides where the report lands
  // or what mode it gets. Returns 0 or the errno of the failure.
  //
  // A regular file, or nothing, at `path` is to be written whole or not at
  // all: into a new file beside it (`PATH.tmp-PID-N`), made now in the
  // folder of `path` and locked (flock) for as long as this run holds it,
  // which write() then renames over `path`; a reader never sees a part of
  // the report and a failure leaves what was there. A link at `path` is
  // replaced, never written through. Files beside `path` of that form
  // whose lock can be taken were left by killed runs and are removed
  // first. Where `path` leads to a device or a FIFO, that is opened now and
  // the report is written into it in place; a FIFO without a reader and a
  // socket are ENXIO, a directory EISDIR.
  int open(const std::string& path);

  // Writes `contents` as the whole report, once; returns 0 or the errno of
  // the failure. A descriptor that a case closed (the number may be that of
  // a file of the case's by now) is EBADF, and nothing is written.
  int write(std::string_view contents);

 private:
  PinnedPath path_;
  int descriptor_ = -1;    // the file beside the report, or what `path` leads to
  FileIdentity identity_;  // of `descriptor_`
  bool in_place_ = false;  // a device or a FIFO, written where it is
  std::string temporary_;  // the name of the file beside the report
};

}  // namespace kiv::harness::detail
