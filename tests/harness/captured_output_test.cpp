/*
 * Checks that long captured output is cut down to its first and last bytes with a note between
 * them. A plain model, kept_of, works out the expected text from the whole one, and both
 * CapturedOutput, fed in pieces, and read_captured_range, reading a file, are held to it. A
 * separate test covers cuts that would split a character.
 */
#include "os/captured_output.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "os/memory_file.h"

namespace {

using kiv::harness::detail::kept_head_bytes;
using kiv::harness::detail::kept_tail_bytes;

// ASCII that differs with its position, so a piece kept from the wrong
// place shows.
std::string numbered_text(std::size_t size) {
  std::string text(size, '\0');
  for (std::size_t at = 0; at < size; ++at) {
    // The mask keeps seven bits, so every byte is a whole character and no cut has to move.
    // Position 1 gives 324027 after the shift, and 59 after the mask. Position 0 gives a NUL, so
    // lengths must not come from a terminator.
    text[at] = static_cast<char>(((at * 2654435761U) >> 13) & 0x7F);
  }
  return text;
}

// What the reports should hold of `whole`.
std::string kept_of(const std::string& whole) {
  // A text of exactly both limits together is kept whole; one byte more brings a note for 1 byte.
  if (whole.size() <= kept_head_bytes + kept_tail_bytes) return whole;
  return whole.substr(0, kept_head_bytes) +
         kiv::harness::detail::cut_note(whole.size() - kept_head_bytes - kept_tail_bytes) +
         whole.substr(whole.size() - kept_tail_bytes);
}

// Sizes on and just past each limit; the last leaves out 2 * kept_tail_bytes + 12345 bytes.
constexpr std::size_t sizes[] = {0,
                                 10,
                                 kept_head_bytes,
                                 kept_head_bytes + 1,
                                 kept_head_bytes + kept_tail_bytes,
                                 kept_head_bytes + kept_tail_bytes + 1,
                                 kept_head_bytes + 3 * kept_tail_bytes + 12345};

TEST(CapturedOutput, KeepsTheHeadAndTheTailWhateverTheWrites) {
  for (const std::size_t size : sizes) {
    const std::string whole = numbered_text(size);
    // Tiny writes, writes that line up with no round size, writes longer than the whole tail, and
    // everything at once.
    for (const std::size_t chunk : {std::size_t{3}, std::size_t{4093}, kept_tail_bytes + 7, size}) {
      // Size 0 also gives a chunk of 0, with which the loop's step would be nothing.
      if (chunk == 0) continue;
      kiv::harness::detail::CapturedOutput output;
      for (std::size_t at = 0; at < size; at += chunk)
        output.append(std::string_view(whole).substr(at, chunk));
      EXPECT_EQ(output.empty(), size == 0);
      EXPECT_TRUE(output.text() == kept_of(whole)) << "size " << size << ", writes of " << chunk;
    }
  }
}

TEST(CapturedOutput, CutsBetweenCharacters) {
  // Two-byte characters between two ASCII bytes: both limits fall inside one.
  std::string whole = "x";
  for (std::size_t count = 0; count < kept_head_bytes + kept_tail_bytes; ++count) whole += "\u00e9";
  whole += "z";
  kiv::harness::detail::CapturedOutput output;
  output.append(whole);
  // A character cut by a limit is dropped whole, so head and tail each come out one byte short and
  // the note counts those two bytes as well.
  const std::string head = whole.substr(0, kept_head_bytes - 1);
  const std::string tail = whole.substr(whole.size() - kept_tail_bytes + 1);
  const std::string cut = kiv::harness::detail::cut_note(whole.size() - head.size() - tail.size());
  EXPECT_TRUE(output.text() == head + cut + tail);
}

TEST(CapturedOutput, ReadsTheSameFromAFileRange) {
  const std::string before = "the earlier case's output\n";
  for (const std::size_t size : sizes) {
    const std::string whole = numbered_text(size);
    const int file = kiv::harness::detail::open_memory_file("captured-output-test");
    ASSERT_GE(file, 0);
    const std::string contents = before + whole;
    // Writing leaves the file offset at the end, so the reads below must go by the offsets they
    // are given.
    ASSERT_EQ(write(file, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    EXPECT_TRUE(kiv::harness::detail::read_captured_range(file, before.size(), contents.size()) ==
                kept_of(whole))
        << "size " << size;
    EXPECT_TRUE(kiv::harness::detail::read_captured_range(file, before.size(), UINT64_MAX) ==
                kept_of(whole))
        << "size " << size << ", to the end of the file";
    close(file);
  }
}

}  // namespace
