#include "os/report_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdio>
#include <optional>

namespace kiv::harness::detail {
namespace {

// Attempts at a name for the file beside the report, and so the highest
// attempt number such a file can carry, plus one.
constexpr int attempts = 100;

int write_all(int descriptor, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return 0;
}

// `digits` as a number from 0 to `most`, written as std::to_string writes
// it: no sign, no leading zero.
std::optional<long> plain_number(std::string_view digits, long most) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return std::nullopt;
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  if (error != std::errc() || end != digits.data() + digits.size() || value > most) {
    return std::nullopt;
  }
  return value;
}

// The process id in `name` if it is exactly `prefix` PID "-" ATTEMPT, as
// write_file_whole names the file beside the report.
std::optional<pid_t> writer_of(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return std::nullopt;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos) return std::nullopt;
  const auto pid = plain_number(name.substr(0, dash), INT_MAX);
  if (!pid || *pid == 0 || !plain_number(name.substr(dash + 1), attempts - 1)) return std::nullopt;
  return static_cast<pid_t>(*pid);
}

// Removes the files beside `path` that a run killed while writing it left
// (`PATH.tmp-PID-N` of a process that no longer exists), so that they
// cannot pile up. Those of a live process may be in the middle of being
// written and stay; so do this process's own, whose attempt number steps
// past them. Nothing here is an error: the write reports its own.
void remove_leftovers(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const std::string prefix = path.substr(slash == std::string::npos ? 0 : slash + 1) + ".tmp-";
  if (prefix == ".tmp-") return;
  DIR* const entries = opendir(folder.c_str());
  if (entries == nullptr) return;
  const pid_t self = getpid();
  while (const dirent* entry = readdir(entries)) {
    const auto writer = writer_of(entry->d_name, prefix);
    if (!writer || *writer == self) continue;
    if (kill(*writer, 0) != 0 && errno == ESRCH) unlinkat(dirfd(entries), entry->d_name, 0);
  }
  closedir(entries);
}

// Writes to a descriptor opened without O_CREAT or O_TRUNC on a device or
// a FIFO, in blocking mode, and closes it.
int write_stream(int descriptor, std::string_view contents) {
  const int flags = fcntl(descriptor, F_GETFL);
  int error = flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0 ? errno : 0;
  if (error == 0) error = write_all(descriptor, contents);
  if (close(descriptor) != 0 && error == 0) error = errno;
  return error;
}

}  // namespace

int write_file_whole(const std::string& path, std::string_view contents) {
  // What `path` leads to, through links, decides. A device, a FIFO or a
  // socket takes the report in place, as a shell's `>` would give it: never
  // replaced by a regular file (as root, that would be the system's
  // /dev/null). O_NONBLOCK only for the open, so that a FIFO nobody reads
  // is an error (ENXIO) instead of a wait without end; a socket cannot be
  // opened (ENXIO too).
  struct stat status {};
  if (stat(path.c_str(), &status) == 0 && !S_ISREG(status.st_mode)) {
    if (S_ISDIR(status.st_mode)) return EISDIR;
    const int descriptor =
        open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // never creates
    if (descriptor < 0) return errno;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      return write_stream(descriptor, contents);
    }
    // A regular file took its place since: written whole below.
    close(descriptor);
  }

  remove_leftovers(path);
  // O_EXCL: never write through a file or link that is already there. The
  // process id keeps concurrent runs apart; the attempt number gets past a
  // file left by a killed run whose process id came round again.
  std::string temporary;
  int descriptor = -1;
  for (int attempt = 0; descriptor < 0 && attempt < attempts; ++attempt) {
    temporary = path + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (descriptor < 0 && errno != EEXIST) return errno;
  }
  if (descriptor < 0) return EEXIST;

  int error = write_all(descriptor, contents);
  if (close(descriptor) != 0 && error == 0) error = errno;
  if (error == 0 && std::rename(temporary.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) unlink(temporary.c_str());
  return error;
}

}  // namespace kiv::harness::detail
