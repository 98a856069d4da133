/*
 * Keeps a bounded head and tail of a case's output, by two routes that share the limits and the
 * cut note. CapturedOutput takes text as it comes, filling the head, then a ring for the tail,
 * which text() unrolls. read_captured_range picks the same two pieces out of a file already
 * written.
 */
#include "os/captured_output.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstring>

#include "kiv/text/utf8.h"
#include "os/memory_file.h"

namespace kiv::harness::detail {

namespace {

// The head and the tail around the note, neither cut inside a UTF-8
// character: the pieces of one go to the cut.
std::string joined(std::string_view head, std::uint64_t cut, std::string_view tail) {
  const std::string_view kept_head = text::utf8_prefix(head, head.size());
  const std::string_view kept_tail = text::utf8_suffix(tail, tail.size());
  cut += (head.size() - kept_head.size()) + (tail.size() - kept_tail.size());
  head = kept_head;
  tail = kept_tail;
  std::string whole;
  whole.reserve(head.size() + tail.size() + 128);
  whole.append(head).append(cut_note(cut)).append(tail);
  return whole;
}

}  // namespace

std::string cut_note(std::uint64_t bytes) {
  return "\n... (cut: " + std::to_string(bytes) +
         " bytes in the middle; a case's first and last MiB of output are kept)\n";
}

void CapturedOutput::append(std::string_view text) {
  total_ += text.size();
  const std::size_t to_head = std::min(text.size(), kept_head_bytes - head_.size());
  head_.append(text.substr(0, to_head));
  text.remove_prefix(to_head);
  if (text.empty()) return;
  if (text.size() >= kept_tail_bytes) {
    tail_.assign(text.substr(text.size() - kept_tail_bytes));
    // This piece alone fills the tail, so the ring starts afresh with its oldest byte at index 0.
    tail_start_ = 0;
    return;
  }
  if (tail_.size() < kept_tail_bytes) {  // still filling
    const std::size_t room = kept_tail_bytes - tail_.size();
    tail_.append(text.substr(0, room));
    text.remove_prefix(std::min(room, text.size()));
  }
  // Overwrite the oldest bytes, wrapping once at most.
  while (!text.empty()) {
    // With `tail_start_` at 1048570, ten new bytes go in as six up to the end of the ring and four
    // from index 0, leaving the start at 4.
    const std::size_t run = std::min(text.size(), kept_tail_bytes - tail_start_);
    std::memcpy(tail_.data() + tail_start_, text.data(), run);
    text.remove_prefix(run);
    tail_start_ = (tail_start_ + run) % kept_tail_bytes;
  }
}

std::string CapturedOutput::text() const {
  if (total_ == 0) return {};
  // Zero until the ring has dropped a byte; head and tail are then adjacent and joined untrimmed,
  // so a character split between them comes out whole. After 3 MiB of output it is 1048576.
  const std::uint64_t cut = total_ - head_.size() - tail_.size();
  std::string tail = tail_.substr(tail_start_);
  tail.append(tail_, 0, tail_start_);
  return cut == 0 ? head_ + tail : joined(head_, cut, tail);
}

std::string read_captured_range(int descriptor, std::uint64_t begin, std::uint64_t end) {
  // Most cases write nothing: no need to ask how far the file reaches.
  if (begin >= end) return {};
  struct stat info {};
  if (descriptor < 0 || fstat(descriptor, &info) != 0) return {};
  // A range may reach past the end of the file; it is clipped first so that the tail and the cut
  // count are measured from bytes that exist.
  end = std::min(end, static_cast<std::uint64_t>(std::max<off_t>(info.st_size, 0)));
  if (begin >= end) return {};
  if (end - begin <= kept_head_bytes + kept_tail_bytes) {
    return read_file_range(descriptor, begin, end);
  }
  return joined(read_file_range(descriptor, begin, begin + kept_head_bytes),
                end - begin - kept_head_bytes - kept_tail_bytes,
                read_file_range(descriptor, end - kept_tail_bytes, end));
}

}  // namespace kiv::harness::detail
