/*
 * Carries a child's account of its call to the parent through one shared mapping: a Header, then
 * text. The parent makes the record before the child starts, the child stores into it with the
 * note and write methods, and the parent calls read() afterwards. The storing methods go straight
 * through memory_, so they need made() to be true, while read() returns the defaults without a
 * mapping.
 */
#include "authoring/ending_record.h"

#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "os/memory_file.h"

namespace kiv::harness::detail {
namespace {

// read() takes this as the highest valid ending and does not convert a larger number.
constexpr CallEnding last_ending = CallEnding::check_failed;
static_assert(static_cast<int>(CallEnding::ended_process) == 0,
              "zero pages must read as a call that ended its process");

void* map_shared(int descriptor, std::size_t size) {
  void* const memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, descriptor, 0);
  return memory == MAP_FAILED ? nullptr : memory;
}

}  // namespace

EndingRecord::EndingRecord() : descriptor_(open_memory_file("child-ending")), owned_(true) {
  if (descriptor_ < 0) return;
  // The file gets its full size before it is mapped, since touching a page past a file's end
  // raises SIGBUS.
  if (ftruncate(descriptor_, capacity) == 0) memory_ = map_shared(descriptor_, capacity);
}

EndingRecord::EndingRecord(int descriptor) : descriptor_(descriptor) {
  // Anything else on that descriptor (a file the variable named by
  // mistake) is left untouched.
  struct stat info {};
  if (fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode) ||
      info.st_size != static_cast<off_t>(capacity)) {
    return;
  }
  memory_ = map_shared(descriptor, capacity);
}

EndingRecord::~EndingRecord() {
  if (memory_ != nullptr) munmap(memory_, capacity);
  if (owned_ && descriptor_ >= 0) close(descriptor_);
}

void EndingRecord::note_exec_error(int error_number) {
  header().exec_error = error_number;
}

void EndingRecord::note_reached(std::uint64_t out_begin, std::uint64_t err_begin) {
  Header& written = header();
  written.out_begin = out_begin;
  written.err_begin = err_begin;
  // Set after the offsets, because this flag vouches for them.
  written.reached = 1;
}

void EndingRecord::write_text(std::string_view text) {
  constexpr std::string_view cut_note = "\n[cut short]";
  std::string_view kept = text;
  // The note takes its room from the text: with a 32-byte header text_room is 262112, so a longer
  // text keeps 262100 bytes plus the note's 12, and one of exactly 262112 stays whole.
  if (kept.size() > text_room) kept = kept.substr(0, text_room - cut_note.size());
  char* room = static_cast<char*>(memory_) + sizeof(Header);
  std::memcpy(room, kept.data(), kept.size());
  std::size_t length = kept.size();
  if (kept.size() < text.size()) {
    std::memcpy(room + length, cut_note.data(), cut_note.size());
    length += cut_note.size();
  }
  header().length = static_cast<std::uint32_t>(length);
}

void EndingRecord::write(CallEnding ending, std::string_view description) {
  write_text(description);
  // Stored after the text, so that a child that dies during the copy leaves the zero ending,
  // ended_process.
  header().ending = static_cast<std::uint32_t>(ending);
}

void EndingRecord::write_not_reached(std::string_view why) {
  write_text(why);
}

EndingRecord::Said EndingRecord::read() const {
  Said said;
  if (memory_ == nullptr) return said;
  // The call had the mapping in its memory: nothing in it is trusted to
  // be in range.
  const Header seen = header();
  said.reached = seen.reached == 1;
  said.exec_error = seen.exec_error;
  said.out_begin = seen.out_begin;
  said.err_begin = seen.err_begin;
  if (seen.ending <= static_cast<std::uint32_t>(last_ending)) {
    said.ending = static_cast<CallEnding>(seen.ending);
  }
  said.text.assign(static_cast<const char*>(memory_) + sizeof(Header),
                   std::min<std::size_t>(seen.length, text_room));
  return said;
}

}  // namespace kiv::harness::detail
