#include "os/marker_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::harness::detail {

int touch_file(const std::string& path) {
  // O_NONBLOCK: opening a FIFO that nobody reads would wait without end.
  // That, and a socket, cannot be opened for writing (ENXIO); their times
  // are set by name instead.
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) {
    if (errno != ENXIO) return errno;
    return utimensat(AT_FDCWD, path.c_str(), nullptr, 0) == 0 ? 0 : errno;
  }
  int error = futimens(descriptor, nullptr) == 0 ? 0 : errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  return error;
}

int PrematureExitMarker::create(const std::string& path) {
  // The folder is held open: a case in thread mode may change the
  // working directory before the file is removed.
  if (const int error = path_.pin(path)) return error;
  // O_EXCL: the run removes only a file it made. One already there is
  // another's: that of a test program that runs this one with its own
  // environment, or one a dead run left where nothing removes it between
  // runs. It is left where it is, as it is, and the run goes on.
  const int descriptor = openat(path_.folder(), path_.name().c_str(),
                                O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return errno == EEXIST ? 0 : errno;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    unlinkat(path_.folder(), path_.name().c_str(), 0);
    return error;
  }
  close(descriptor);
  made_ = true;
  device_ = status.st_dev;
  inode_ = status.st_ino;
  return 0;
}

int PrematureExitMarker::remove() {
  if (!made_) return 0;
  made_ = false;
  if (!path_.intact()) return EBADF;
  struct stat status {};
  if (fstatat(path_.folder(), path_.name().c_str(), &status, AT_SYMLINK_NOFOLLOW) != 0) {
    return errno == ENOENT ? 0 : errno;
  }
  if (status.st_dev != device_ || status.st_ino != inode_) return 0;
  return unlinkat(path_.folder(), path_.name().c_str(), 0) == 0 ? 0 : errno;
}

}  // namespace kiv::harness::detail
