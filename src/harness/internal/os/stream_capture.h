// Capture in thread mode: once a StreamCapture has been made, std::cout,
// std::cerr and std::clog write into the buffer that the writing thread has
// chosen, and threads that chose none write to the console as before. C
// stdio and the file descriptors are not redirected: with several cases
// running at once there is no process-wide place that could tell their
// output apart.
//
// The dispatching buffers stay installed, and alive, for the rest of the
// process: a thread that a case started and left running may write at any
// time, even after the run, and taking the buffers out from under it would
// race with that write or leave it a freed buffer. For a thread without a
// capture buffer they pass every write straight to the console, so staying
// installed changes nothing it prints.
#pragma once

#include <string_view>

#include "os/captured_output.h"

namespace kiv::harness::detail {

class StreamCapture {
 public:
  // Installs the dispatching buffers in the three streams, unless they are
  // installed already.
  StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // What this thread writes to the three streams goes to `buffer` from now
  // on; nullptr returns it to the console.
  static void capture_this_thread_into(CapturedOutput* buffer);
};

// Writes `text` as a case writes to std::cerr: through std::cerr when the
// program has it, else into the calling thread's capture buffer when it
// has one (where std::cerr would have taken it), else to standard error.
void write_case_error(std::string_view text);

// Writes out what std::cout, std::cerr, std::clog and every C stdio stream
// hold: before a fork (so the copy never writes it again), before _exit,
// and before the size of a capture file is read.
void flush_every_stream();

}  // namespace kiv::harness::detail
