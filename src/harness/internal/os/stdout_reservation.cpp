#include "os/stdout_reservation.h"

#include <fcntl.h>
#include <unistd.h>

#include <iostream>

namespace kiv::harness::detail {

std::FILE* StdoutReservation::reserve() {
  if (document_ != nullptr) return document_;
  std::cout.flush();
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
  std::cout.flush();
  std::fflush(stdout);
  std::fflush(document_);
  dup2(fileno(document_), STDOUT_FILENO);
  std::fclose(document_);
}

}  // namespace kiv::harness::detail
