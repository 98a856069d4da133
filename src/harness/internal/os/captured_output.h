// What the reports keep of a case's captured output: everything up to its
// first megabyte, then its last megabyte, with a note of how much was cut
// between them. A case that prints without end costs the harness two
// megabytes, not the size of what it printed.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiv::harness::detail {

inline constexpr std::size_t kept_head_bytes = std::size_t{1} << 20;
inline constexpr std::size_t kept_tail_bytes = std::size_t{1} << 20;

// The line that stands for `bytes` cut from the middle of an output. The
// head and the tail keep whole UTF-8 characters: the bytes of one that
// the limits split are counted with the cut.
std::string cut_note(std::uint64_t bytes);

// Thread mode's capture: what the case writes through the C++ streams.
class CapturedOutput {
 public:
  void append(std::string_view text);
  bool empty() const { return total_ == 0; }
  // The head, the cut note when something was cut, and the tail.
  std::string text() const;

 private:
  std::string head_;
  // The last bytes once the head is full: a ring whose oldest byte is at
  // `tail_start_` once it has filled.
  std::string tail_;
  std::size_t tail_start_ = 0;
  std::uint64_t total_ = 0;
};

// Process modes' capture: the bytes [begin, end) of the capture file, as
// far as it reaches, kept the same way.
std::string read_captured_range(int descriptor, std::uint64_t begin, std::uint64_t end);

}  // namespace kiv::harness::detail
