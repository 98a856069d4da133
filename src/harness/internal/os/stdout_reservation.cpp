#include "os/stdout_reservation.h"

#include <fcntl.h>
#include <unistd.h>

#include <ostream>

#include "os/standard_streams.h"

namespace kiv::harness::detail {
namespace {

void flush_standard_output() {
  if (const StandardStreams* streams = standard_streams()) streams->out.flush();
}

}  // namespace

std::FILE* StdoutReservation::reserve() {
  if (document_ != nullptr) return document_;
  flush_standard_output();
  std::fflush(stdout);
  const int kept = fcntl(STDOUT_FILENO, F_DUPFD_CLOEXEC, 3);
  if (kept < 0) return nullptr;
  document_ = fdopen(kept, "w");
  if (document_ == nullptr) {
    close(kept);
    return nullptr;
  }
  if (dup2(STDERR_FILENO, STDOUT_FILENO) < 0) {
    std::fclose(document_);
    document_ = nullptr;
  }
  return document_;
}

StdoutReservation::~StdoutReservation() {
  if (document_ == nullptr) return;
  flush_standard_output();
  std::fflush(stdout);
  std::fflush(document_);
  dup2(fileno(document_), STDOUT_FILENO);
  std::fclose(document_);
}

}  // namespace kiv::harness::detail
