// Where a child process says how the call it ran ended: a memory file that
// the parent and the child both map, which nothing the call writes to a
// descriptor can reach. A forked child shares the parent's mapping; a
// fresh process of the test program maps the file again from the
// descriptor it inherits. The file starts as zero pages, which say that the
// call never came back and, for a fresh process, that it never got to the
// call; so the record is only written when there is something else to say.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kiv/harness/child_process.h"

namespace kiv::harness::detail {

class EndingRecord {
 public:
  // A new record, in the parent; made() says whether it could be.
  EndingRecord();
  // The parent's record, in a fresh process, from the descriptor it was
  // handed; not made() when that is no such record.
  explicit EndingRecord(int descriptor);
  ~EndingRecord();
  EndingRecord(const EndingRecord&) = delete;
  EndingRecord& operator=(const EndingRecord&) = delete;

  bool made() const { return memory_ != nullptr; }
  // The memory file, close-on-exec.
  int descriptor() const { return descriptor_; }

  // In a forked child that could not start the test program again. Safe
  // between fork and exec: it only stores.
  void note_exec_error(int error_number);
  // In a fresh process, at the call: the call's output starts at these
  // offsets of the output files; what is before is the case's own, run
  // again up to the call.
  void note_reached(std::uint64_t out_begin, std::uint64_t err_begin);
  // In the child, when the call came back. A description too long for the
  // record is cut short.
  void write(CallEnding ending, std::string_view description);
  // In a fresh process that did not get to the call: why.
  void write_not_reached(std::string_view why);

  // What the child said, read in the parent once the child is gone.
  struct Said {
    CallEnding ending = CallEnding::ended_process;
    // The call's description; for a fresh process that did not get to the
    // call, why, when it could say.
    std::string text;
    bool reached = false;
    int exec_error = 0;
    std::uint64_t out_begin = 0;
    std::uint64_t err_begin = 0;
  };
  Said read() const;

 private:
  struct Header {
    std::uint32_t ending;
    std::uint32_t length;  // of the text after the header
    std::uint32_t reached;
    std::int32_t exec_error;
    std::uint64_t out_begin;
    std::uint64_t err_begin;
  };
  static constexpr std::size_t capacity = 256 * 1024;
  static constexpr std::size_t text_room = capacity - sizeof(Header);

  void write_text(std::string_view text);
  Header& header() const { return *static_cast<Header*>(memory_); }

  int descriptor_ = -1;
  bool owned_ = false;  // the descriptor is this object's to close
  void* memory_ = nullptr;
};

}  // namespace kiv::harness::detail
