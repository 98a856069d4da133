/*
 * Creates marker files or freshens existing ones without altering their content; failures come
 * back as errno values, 0 meaning success.
 */
#include "run/marker_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace harness {
namespace {

// Opens `path` for writing, creating it when absent, without truncating
// anything that is there.
int open_for_marking(const std::string& path) {
  return open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY, 0666);
}

}  // namespace

int touch_file(const std::string& path) {
  const int descriptor = open_for_marking(path);
  if (descriptor < 0) return errno;
  // Null times mean now; opening an existing file would leave its timestamps unchanged.
  int error = futimens(descriptor, nullptr) == 0 ? 0 : errno;
  if (close(descriptor) != 0 && error == 0) error = errno;
  return error;
}

int PrematureExitMarker::create(const std::string& path) {
  const int descriptor = open_for_marking(path);
  if (descriptor < 0) return errno;
  close(descriptor);
  // Stored only after a successful open, so a failed create gives the destructor nothing to
  // unlink.
  path_ = path;
  return 0;
}

PrematureExitMarker::~PrematureExitMarker() {
  if (!path_.empty()) unlink(path_.c_str());
}

}  // namespace harness
