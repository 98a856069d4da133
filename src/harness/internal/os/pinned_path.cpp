#include "os/pinned_path.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::harness::detail {

PinnedPath::~PinnedPath() {
  if (intact()) close(folder_);
}

int PinnedPath::pin(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  std::string folder = ".";
  name_ = path;
  if (slash != std::string::npos) {
    folder = slash == 0 ? "/" : path.substr(0, slash);
    name_ = path.substr(slash + 1);
  }
  if (name_.empty() || name_ == "." || name_ == "..") {
    struct stat status {};
    return stat(path.c_str(), &status) != 0 ? errno : EISDIR;
  }
  // O_PATH: a folder the run may search and write but not list is pinned
  // as well.
  const int descriptor = open(folder.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return errno;
  if (intact()) close(folder_);
  folder_ = descriptor;
  identity_ = FileIdentity::of(descriptor);
  return 0;
}

}  // namespace kiv::harness::detail
