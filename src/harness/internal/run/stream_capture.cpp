#include "run/stream_capture.h"

#include <iostream>
#include <streambuf>

namespace harness {
namespace {

thread_local std::string* capture_buffer = nullptr;

}  // namespace

// Has no put area of its own, so every write reaches it and it holds no
// state that threads share: each write goes to the writing thread's buffer
// or, failing that, to the stream's original buffer.
class StreamCapture::Dispatcher final : public std::streambuf {
 public:
  Dispatcher(std::ostream& stream) : stream_(stream), original_(stream.rdbuf(this)) {}
  ~Dispatcher() override { stream_.rdbuf(original_); }
  Dispatcher(const Dispatcher&) = delete;
  Dispatcher& operator=(const Dispatcher&) = delete;

 protected:
  int_type overflow(int_type character) override {
    if (traits_type::eq_int_type(character, traits_type::eof()))
      return traits_type::not_eof(character);
    if (capture_buffer != nullptr) {
      capture_buffer->push_back(traits_type::to_char_type(character));
      return character;
    }
    return original_->sputc(traits_type::to_char_type(character));
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (capture_buffer != nullptr) {
      capture_buffer->append(text, static_cast<std::size_t>(count));
      return count;
    }
    return original_->sputn(text, count);
  }

  int sync() override { return capture_buffer != nullptr ? 0 : original_->pubsync(); }

 private:
  std::ostream& stream_;
  std::streambuf* original_;
};

StreamCapture::StreamCapture()
    : out_(std::make_unique<Dispatcher>(std::cout)),
      err_(std::make_unique<Dispatcher>(std::cerr)),
      log_(std::make_unique<Dispatcher>(std::clog)) {}

StreamCapture::~StreamCapture() = default;

void StreamCapture::capture_this_thread_into(std::string* buffer) {
  capture_buffer = buffer;
}

}  // namespace harness
