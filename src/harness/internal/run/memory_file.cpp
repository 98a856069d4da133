/*
 * Makes anonymous in-memory files and reads byte ranges back from them.
 */
#include "run/memory_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace harness {

int open_memory_file(const char* name) {
  const int made = memfd_create(name, MFD_CLOEXEC);
  if (made < 0) return -1;
  // The duplicate lands on 3 or higher, keeping clear of the standard streams.
  const int moved = fcntl(made, F_DUPFD_CLOEXEC, 3);
  // Closing may overwrite errno, and the caller needs the one from fcntl.
  const int error_number = errno;
  close(made);
  errno = error_number;
  return moved;
}

std::string read_file_range(int descriptor, std::uint64_t begin, std::uint64_t end) {
  struct stat info {};
  if (descriptor < 0 || begin >= end || fstat(descriptor, &info) != 0) return {};
  // Lets a caller pass UINT64_MAX for the end: with 50 bytes and begin 10, 40 are read.
  end = std::min(end, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
  if (begin >= end) return {};
  std::string text(end - begin, '\0');
  std::size_t done = 0;
  while (done < text.size()) {
    const ssize_t got =
        pread(descriptor, text.data() + done, text.size() - done, static_cast<off_t>(begin + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  // Shorter than asked when a read failed or hit the end early.
  text.resize(done);
  return text;
}

}  // namespace harness
