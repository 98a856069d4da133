#include "run/case_signals.h"

#include <fcntl.h>
#include <pthread.h>
#include <unistd.h>

#include <bitset>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <optional>
#include <string_view>

namespace harness {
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

// The hexadecimal mask that follows `label` on a line of its own: bit N-1
// for signal N.
std::optional<Signals> mask_after(std::string_view text, std::string_view label) {
  const std::size_t at = text.find(label);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view digits = text.substr(at + label.size());
  digits = digits.substr(0, digits.find('\n'));
  if (digits.empty()) return std::nullopt;
  Signals mask;
  for (std::size_t place = 0; place < digits.size(); ++place) {
    const char digit = digits[digits.size() - 1 - place];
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
  if (descriptor < 0) return std::nullopt;
  // The signal lines come before the long lists (CPUs, memory nodes).
  char buffer[8192];
  ssize_t got = 0;
  do {
    got = pread(descriptor, buffer, sizeof buffer, 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  const std::string_view text(buffer, static_cast<std::size_t>(got));
  const auto blocked = mask_after(text, "\nSigBlk:\t");
  const auto ignored = mask_after(text, "\nSigIgn:\t");
  const auto caught = mask_after(text, "\nSigCgt:\t");
  const std::size_t pid_at = text.find("\nPid:\t");
  if (!blocked || !ignored || !caught || pid_at == std::string_view::npos) return std::nullopt;
  Status status;
  for (std::size_t at = pid_at + 6; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    status.pid = status.pid * 10 + (text[at] - '0');
  }
  status.blocked = *blocked;
  status.ignored = *ignored;
  status.caught = *caught;
  return status;
}

int open_status() {
  const int opened = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  if (opened < 0 || opened > STDERR_FILENO) return opened;
  // Never on 0, 1 or 2, which a case may take as its own.
  const int moved = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(opened);
  return moved;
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
  taken.status_file = open_status();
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
      taken.status_file = open_status();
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

}  // namespace harness
