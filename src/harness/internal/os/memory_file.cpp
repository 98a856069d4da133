/*
 * Opens nameless files, on disk or in memory, and reads byte ranges back. Both openers pass their
 * descriptor through one helper that keeps it off 0 to 2.
 */
#include "os/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>

namespace kiv::harness::detail {

namespace {

// `made` moved above the standard descriptors, where it is not already.
int above_standard(int made) {
  if (made < 0) return -1;
  if (made > STDERR_FILENO) return made;
  // Takes the lowest free number from 3 up: a file opened as 1, because stdout was closed, may
  // become 3.
  const int moved = fcntl(made, F_DUPFD_CLOEXEC, 3);
  // close may overwrite the errno of a failed fcntl.
  const int error_number = errno;
  close(made);
  errno = error_number;
  return moved;
}

}  // namespace

int open_memory_file(const char* name) {
  return above_standard(memfd_create(name, MFD_CLOEXEC));
}

int open_scratch_file(const char* name) {
  const char* directory = std::getenv("TMPDIR");
  if (directory == nullptr || *directory == '\0') directory = "/tmp";
  // O_EXCL: the file can never be given a name.
  const int made = open(directory, O_TMPFILE | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
  // Any failure to open on disk falls back to memory.
  return made >= 0 ? above_standard(made) : open_memory_file(name);
}

std::string read_file_range(int descriptor, std::uint64_t begin, std::uint64_t end) {
  struct stat info {};
  if (descriptor < 0 || begin >= end || fstat(descriptor, &info) != 0) return {};
  // Bytes 10 to 50 of a 30-byte file give 20.
  end = std::min(end, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
  if (begin >= end) return {};
  std::string text(end - begin, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got =
        pread(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(begin + done));
    if (got < 0 && errno == EINTR) continue;
    // At 0 the file has shrunk since fstat; what was read is kept.
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  text.resize(done);
  return text;
}

}  // namespace kiv::harness::detail
