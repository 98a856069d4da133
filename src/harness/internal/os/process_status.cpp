/*
 * Reads the kernel's status text into a caller's buffer and picks fields out of it as views,
 * without copying. The views hold only while that buffer is unchanged, and a number that is
 * missing or malformed comes back as nothing, not as zero.
 */
#include "os/process_status.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace kiv::harness::detail {

int open_process_status() {
  const int opened = open("/proc/self/status", O_RDONLY | O_CLOEXEC);
  // A failed open leaves here too, with errno untouched; 0, 1 or 2 is duplicated to 3 or above.
  if (opened < 0 || opened > STDERR_FILENO) return opened;
  const int moved = fcntl(opened, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  close(opened);
  return moved;
}

std::optional<std::string_view> read_process_status(int descriptor, std::span<char> buffer) {
  if (descriptor < 0) return std::nullopt;
  ssize_t got = 0;
  do {
    got = pread(descriptor, buffer.data(), buffer.size(), 0);
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return std::nullopt;
  return std::string_view(buffer.data(), static_cast<std::size_t>(got));
}

std::optional<std::string_view> status_field(std::string_view status, std::string_view name) {
  std::size_t at = 0;
  for (;;) {
    // The second substr runs only after the name has matched, so its offset lies within the text
    // and cannot throw.
    if (status.substr(at).starts_with(name) && status.substr(at + name.size()).starts_with(":\t")) {
      std::string_view value = status.substr(at + name.size() + 2);
      return value.substr(0, value.find('\n'));
    }
    at = status.find('\n', at);
    if (at == std::string_view::npos) return std::nullopt;
    ++at;
  }
}

std::optional<long> status_number(std::string_view status, std::string_view name) {
  const auto digits = status_field(status, name);
  // Eighteen digits stay below 10^18, so the sum cannot overflow a 64-bit long.
  if (!digits || digits->empty() || digits->size() > 18) return std::nullopt;
  long value = 0;
  for (const char digit : *digits) {
    if (digit < '0' || digit > '9') return std::nullopt;
    value = value * 10 + (digit - '0');
  }
  return value;
}

std::optional<long> thread_count() {
  const int status_file = open_process_status();
  char buffer[8192];
  const auto status = read_process_status(status_file, buffer);
  const auto threads = status ? status_number(*status, "Threads") : std::nullopt;
  if (status_file >= 0) close(status_file);
  return threads;
}

}  // namespace kiv::harness::detail
