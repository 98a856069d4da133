#include "os/case_signals.h"

#include <pthread.h>
#include <unistd.h>

#include <bitset>
#include <csignal>
#include <optional>
#include <string_view>

#include "os/process_status.h"

namespace kiv::harness::detail {
namespace {

// A set of signals, by number.
using Signals = std::bitset<NSIG>;

// What /proc/self/status says of the process's signals.
struct Status {
  long pid = 0;
  Signals blocked;  // of the main thread, the one that runs the cases
  Signals ignored;
  Signals caught;
};

// A hexadecimal mask as the status shows it: bit N-1 for signal N.
std::optional<Signals> mask_of(std::optional<std::string_view> digits) {
  if (!digits || digits->empty()) return std::nullopt;
  Signals mask;
  for (std::size_t place = 0; place < digits->size(); ++place) {
    const char digit = (*digits)[digits->size() - 1 - place];
    unsigned value = 0;
    if (digit >= '0' && digit <= '9') {
      value = static_cast<unsigned>(digit - '0');
    } else if (digit >= 'a' && digit <= 'f') {
      value = static_cast<unsigned>(digit - 'a' + 10);
    } else {
      return std::nullopt;
    }
    for (unsigned bit = 0; bit < 4; ++bit) {
      const std::size_t number = place * 4 + bit + 1;
      if ((value >> bit & 1U) != 0) {
        if (number >= NSIG) return std::nullopt;
        mask.set(number);
      }
    }
  }
  return mask;
}

// Reads the status from the start of `descriptor`; nothing when it cannot
// be read or parsed.
std::optional<Status> read_status(int descriptor) {
  char buffer[8192];
  const auto text = read_process_status(descriptor, buffer);
  if (!text) return std::nullopt;
  const auto blocked = mask_of(status_field(*text, "SigBlk"));
  const auto ignored = mask_of(status_field(*text, "SigIgn"));
  const auto caught = mask_of(status_field(*text, "SigCgt"));
  const auto pid = status_number(*text, "Pid");
  if (!blocked || !ignored || !caught || !pid) return std::nullopt;
  Status status;
  status.pid = *pid;
  status.blocked = *blocked;
  status.ignored = *ignored;
  status.caught = *caught;
  return status;
}

bool changeable(int number) {
  return number != SIGKILL && number != SIGSTOP;
}

}  // namespace

struct CaseSignals::Taken {
  // /proc/self/status, kept open; -1 when it could not be read, and then
  // every disposition is put back each time.
  int status_file = -1;
  std::optional<Status> status;
  // Put back each time, whatever the status says.
  Signals always;
  // The full actions of the signals in `always` (of all when the status
  // could not be read).
  struct sigaction actions[NSIG] {};
  sigset_t mask{};

  // The action of the start for a signal the status compares: ignored or
  // not, and then neither handler nor flags matter.
  struct sigaction action_at_start(int number) const {
    if (always[static_cast<std::size_t>(number)]) return actions[number];
    struct sigaction action {};
    action.sa_handler = status->ignored[static_cast<std::size_t>(number)] ? SIG_IGN : SIG_DFL;
    sigemptyset(&action.sa_mask);
    return action;
  }

  void put_back(int number) const {
    const struct sigaction action = action_at_start(number);
    sigaction(number, &action, nullptr);
  }
};

CaseSignals::CaseSignals() : taken_(std::make_unique<Taken>()) {
  Taken& taken = *taken_;
  pthread_sigmask(SIG_SETMASK, nullptr, &taken.mask);
  taken.status_file = open_process_status();
  taken.status = read_status(taken.status_file);
  if (taken.status && taken.status->pid == getpid()) {
    taken.always = taken.status->caught;
    taken.always.set(SIGCHLD);
  } else {
    taken.status.reset();
    taken.always.set();
  }
  for (int number = 1; number < NSIG; ++number) {
    if (taken.always[static_cast<std::size_t>(number)] && changeable(number)) {
      sigaction(number, nullptr, &taken.actions[number]);
    }
  }
}

CaseSignals::~CaseSignals() {
  if (taken_->status_file >= 0) close(taken_->status_file);
}

void CaseSignals::restore() {
  Taken& taken = *taken_;
  std::optional<Status> now;
  if (taken.status) {
    now = read_status(taken.status_file);
    if (!now || now->pid != taken.status->pid) {
      // The case closed the file, or put another in its place: that
      // descriptor is the case's now. Everything is put back this time.
      now.reset();
      taken.status_file = open_process_status();
    }
  }
  for (int number = 1; number < NSIG; ++number) {
    const auto bit = static_cast<std::size_t>(number);
    if (!changeable(number)) continue;
    if (!now || taken.always[bit] || now->ignored[bit] != taken.status->ignored[bit] ||
        now->caught[bit] != taken.status->caught[bit]) {
      taken.put_back(number);
    }
  }
  if (!now || now->blocked != taken.status->blocked) {
    pthread_sigmask(SIG_SETMASK, &taken.mask, nullptr);
  }
}

}  // namespace kiv::harness::detail
