#include "report/sink.h"

#include <cerrno>
#include <cstring>

namespace kiv::harness::detail {

int StdioSink::write(std::string_view bytes) {
  if (broken_ != 0) return broken_;
  errno = 0;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), file_) == bytes.size();
  if (std::fflush(file_) != 0 || !written) return errno != 0 ? errno : EIO;
  return 0;
}

std::string describe_os_error(int error_number) {
  return std::string(std::strerror(error_number)) + " (os error " + std::to_string(error_number) +
         ")";
}

}  // namespace kiv::harness::detail
