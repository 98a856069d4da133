#include "os/marker_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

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
  // O_EXCL: the run removes only a file it made. One already there is
  // another's: that of a test program that runs this one with its own
  // environment, or one a dead run left where nothing removes it between
  // runs. It is left where it is, as it is, and the run goes on.
  const int descriptor =
      open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0666);
  if (descriptor < 0) return errno == EEXIST ? 0 : errno;
  struct stat status {};
  if (fstat(descriptor, &status) != 0) {
    const int error = errno;
    close(descriptor);
    unlink(path.c_str());
    return error;
  }
  close(descriptor);
  // By an absolute name: a case in thread mode may change the directory.
  path_ = path;
  if (!path.starts_with('/')) {
    if (char* const folder = getcwd(nullptr, 0)) {
      path_ = std::string(folder) + "/" + path;
      free(folder);
    }
  }
  device_ = status.st_dev;
  inode_ = status.st_ino;
  return 0;
}

PrematureExitMarker::~PrematureExitMarker() {
  struct stat status {};
  if (path_.empty() || lstat(path_.c_str(), &status) != 0) return;
  if (status.st_dev == device_ && status.st_ino == inode_) unlink(path_.c_str());
}

}  // namespace kiv::harness::detail
