// The signal settings each case of a worker starts from: the dispositions
// and the signal mask of the start of the run, which a case may change
// (ignore SIGTERM, catch SIGUSR1, block SIGINT) in the process the next
// case inherits.
//
// Setting every disposition back after each case would cost a system call
// per signal, about 64. Instead the worker reads its own dispositions and
// mask from /proc in one read and puts back only what differs: the kernel
// shows which signals are ignored, caught or blocked. What it does not
// show (which handler catches a signal, the flags of SIGCHLD's action) is
// put back every time for the few signals where it can matter: those
// caught when the worker started, and SIGCHLD.
#pragma once

#include <memory>

namespace kiv::harness::detail {

class CaseSignals {
 public:
  // Takes the calling thread's signal mask and the process's dispositions
  // as they are now.
  CaseSignals();
  ~CaseSignals();
  CaseSignals(const CaseSignals&) = delete;
  CaseSignals& operator=(const CaseSignals&) = delete;

  // Puts back whatever differs from what was taken: the dispositions
  // first, then the mask, so that a signal left pending by a case meets
  // the disposition of the start of the run.
  void restore();

 private:
  struct Taken;
  std::unique_ptr<Taken> taken_;
};

}  // namespace kiv::harness::detail
