// Capture in thread mode: while a StreamCapture lives, std::cout, std::cerr
// and std::clog write into the buffer that the writing thread has chosen,
// and threads that chose none write to the console as before. C stdio and
// the file descriptors are not redirected: with several cases running at
// once there is no process-wide place that could tell their output apart.
#pragma once

#include <memory>
#include <string>

namespace harness {

class StreamCapture {
 public:
  StreamCapture();
  ~StreamCapture();
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  // What this thread writes to the three streams goes to `buffer` from now
  // on; nullptr returns it to the console.
  static void capture_this_thread_into(std::string* buffer);

 private:
  class Dispatcher;
  std::unique_ptr<Dispatcher> out_;
  std::unique_ptr<Dispatcher> err_;
  std::unique_ptr<Dispatcher> log_;
};

}  // namespace harness
