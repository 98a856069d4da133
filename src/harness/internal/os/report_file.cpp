#include "os/report_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <string>

namespace kiv::harness::detail {
namespace {

// Attempts at a name for the file beside the report, and so the highest
// attempt number such a file can carry, plus one.
constexpr int attempts = 100;

// Writes `bytes` at the descriptor's offset, or from the start of the file
// when `from_start`.
int write_all(int descriptor, std::string_view bytes, bool from_start) {
  off_t offset = 0;
  while (!bytes.empty()) {
    const ssize_t written = from_start ? pwrite(descriptor, bytes.data(), bytes.size(), offset)
                                       : ::write(descriptor, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return 0;
}

// Whether `digits` is a number from 0 to `most`, written as std::to_string
// writes it: no sign, no leading zero.
bool plain_number(std::string_view digits, long most) {
  if (digits.empty() || (digits.size() > 1 && digits[0] == '0')) return false;
  long value = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  return error == std::errc() && end == digits.data() + digits.size() && value <= most;
}

// Whether `name` is exactly `prefix` PID "-" ATTEMPT, as open() names the
// file beside the report.
bool is_temporary_name(std::string_view name, std::string_view prefix) {
  if (!name.starts_with(prefix)) return false;
  name.remove_prefix(prefix.size());
  const std::size_t dash = name.find('-');
  if (dash == std::string_view::npos || name.substr(0, dash) == "0") return false;
  return plain_number(name.substr(0, dash), INT_MAX) &&
         plain_number(name.substr(dash + 1), attempts - 1);
}

bool same_file(const struct stat& one, const struct stat& other) {
  return one.st_dev == other.st_dev && one.st_ino == other.st_ino;
}

// Whether the regular file `name` in `folder` is still the one open as
// `descriptor`.
bool still_named(int folder, const std::string& name, int descriptor) {
  struct stat held {};
  struct stat named {};
  return fstat(descriptor, &held) == 0 &&
         fstatat(folder, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && same_file(held, named);
}

// Removes the file `name` in `folder` if no writer holds its lock. A writer
// holds it from just after it makes the file until the file is renamed or
// removed, and a file found unlocked and still under its name is removed
// while the lock is held here, so no writer can be in the middle of it:
// one that made it and had not locked it yet finds it locked, or gone from
// its name, and makes another (see make_temporary). The process that wrote
// the name may be alive in another PID namespace; only the lock tells.
void remove_if_abandoned(int folder, const char* name) {
  struct stat named {};
  if (fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode)) return;
  constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  int descriptor = openat(folder, name, O_RDONLY | flags);
  if (descriptor < 0 && errno == EACCES) descriptor = openat(folder, name, O_WRONLY | flags);
  if (descriptor < 0) return;
  if (flock(descriptor, LOCK_EX | LOCK_NB) == 0 && still_named(folder, name, descriptor)) {
    unlinkat(folder, name, 0);
  }
  close(descriptor);
}

// Removes the files beside the report that runs killed while writing it
// left, so that they cannot pile up. Nothing here is an error: the write
// reports its own.
void remove_leftovers(const PinnedPath& path) {
  const std::string prefix = path.name() + ".tmp-";
  const int listing = openat(path.folder(), ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return;
  DIR* const entries = fdopendir(listing);
  if (entries == nullptr) {
    close(listing);
    return;
  }
  while (const dirent* entry = readdir(entries)) {
    if (is_temporary_name(entry->d_name, prefix)) remove_if_abandoned(path.folder(), entry->d_name);
  }
  closedir(entries);
}

// Makes the file beside the report and takes its lock; returns its
// descriptor, or -1 with errno set. O_EXCL: never write through a file or
// link that is already there. The process id keeps concurrent runs apart;
// the attempt number gets past a file of another process with the same id
// (another PID namespace, or a killed run whose id came round again).
int make_temporary(const PinnedPath& path, std::string& temporary) {
  for (int attempt = 0; attempt < attempts; ++attempt) {
    temporary = path.name() + ".tmp-" + std::to_string(getpid()) + "-" + std::to_string(attempt);
    const int descriptor =
        openat(path.folder(), temporary.c_str(),
               O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC, 0666);
    if (descriptor < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    // Between the open and the lock, another run's sweep may have found
    // the file unlocked: it then holds the lock, or has removed the file.
    // Either way the file is that sweep's to remove. A file system without
    // locks fails every sweep's lock too, so the file is safe there.
    const bool locked = flock(descriptor, LOCK_EX | LOCK_NB) == 0;
    if ((locked || errno != EWOULDBLOCK) && still_named(path.folder(), temporary, descriptor)) {
      return descriptor;
    }
    close(descriptor);
  }
  errno = EEXIST;
  return -1;
}

}  // namespace

ReportFile::~ReportFile() {
  if (!identity_.matches(descriptor_)) return;
  if (!in_place_ && path_.intact()) unlinkat(path_.folder(), temporary_.c_str(), 0);
  close(descriptor_);
}

int ReportFile::open(const std::string& path) {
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
        ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);  // never creates
    if (descriptor < 0) return errno;
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
      const int flags = fcntl(descriptor, F_GETFL);
      if (flags < 0 || fcntl(descriptor, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        close(descriptor);
        return error;
      }
      descriptor_ = descriptor;
      identity_ = FileIdentity::of(descriptor);
      in_place_ = true;
      return 0;
    }
    // A regular file took its place since: written whole below.
    close(descriptor);
  }

  if (const int error = path_.pin(path)) return error;
  remove_leftovers(path_);
  descriptor_ = make_temporary(path_, temporary_);
  if (descriptor_ < 0) return errno;
  identity_ = FileIdentity::of(descriptor_);
  return 0;
}

int ReportFile::write(std::string_view contents) {
  if (!identity_.matches(descriptor_)) {
    descriptor_ = -1;  // the number is another's now: left alone
    return EBADF;
  }
  if (!in_place_ && !path_.intact()) {
    close(descriptor_);
    descriptor_ = -1;
    return EBADF;
  }
  // The file beside the report is emptied and written from its start,
  // whatever a process that inherited the descriptor put there.
  int error = in_place_ || ftruncate(descriptor_, 0) == 0 ? 0 : errno;
  if (error == 0) error = write_all(descriptor_, contents, !in_place_);
  if (!in_place_) {
    // A file system that reports a failed write only when the file is
    // closed (NFS) reports it at each close: a copy is closed now, so that
    // the lock stays on the original until the rename is done.
    if (error == 0) {
      const int copy = fcntl(descriptor_, F_DUPFD_CLOEXEC, 0);
      if (copy < 0 || close(copy) != 0) error = errno;
    }
    if (error == 0 &&
        renameat(path_.folder(), temporary_.c_str(), path_.folder(), path_.name().c_str()) != 0) {
      error = errno;
    }
    if (error != 0) unlinkat(path_.folder(), temporary_.c_str(), 0);
  }
  if (close(descriptor_) != 0 && error == 0 && in_place_) error = errno;
  descriptor_ = -1;
  return error;
}

}  // namespace kiv::harness::detail
