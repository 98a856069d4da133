/*
 * Writes and flushes through C stdio, unless a preset error fails the write first.
 */
#include "report/sink.h"

#include <cerrno>

namespace kiv::harness::detail {

int StdioSink::write(std::string_view bytes) {
  if (broken_ != 0) return broken_;
  // Cleared so that an older errno is not reported; a failure that sets none becomes EIO.
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (std::fflush(file_) != 0 || !written) return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace kiv::harness::detail
