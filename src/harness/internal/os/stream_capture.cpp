#include "os/stream_capture.h"

#include <unistd.h>

#include <cstdio>
#include <ostream>
#include <streambuf>

#include "os/standard_streams.h"

namespace kiv::harness::detail {
namespace {

thread_local CapturedOutput* capture_buffer = nullptr;

// Has no put area of its own, so every write reaches it and it holds no
// state that threads share: each write goes to the writing thread's buffer
// or, failing that, to the stream's original buffer.
class Dispatcher final : public std::streambuf {
 public:
  explicit Dispatcher(std::streambuf* original) : original_(original) {}

 protected:
  int_type overflow(int_type character) override {
    if (traits_type::eq_int_type(character, traits_type::eof()))
      return traits_type::not_eof(character);
    if (capture_buffer != nullptr) {
      const char byte = traits_type::to_char_type(character);
      capture_buffer->append(std::string_view(&byte, 1));
      return character;
    }
    return original_->sputc(traits_type::to_char_type(character));
  }

  std::streamsize xsputn(const char* text, std::streamsize count) override {
    if (capture_buffer != nullptr) {
      capture_buffer->append(std::string_view(text, static_cast<std::size_t>(count)));
      return count;
    }
    return original_->sputn(text, count);
  }

  int sync() override { return capture_buffer != nullptr ? 0 : original_->pubsync(); }

 private:
  std::streambuf* original_;
};

// Installed for the life of the process and deliberately never freed (see
// the header). A stream whose buffer someone else has replaced since gets a
// new dispatcher in front of that buffer; the old one stays alive too, for
// whoever still holds it.
void install_in(std::ostream& stream) {
  if (dynamic_cast<Dispatcher*>(stream.rdbuf()) != nullptr) return;
  stream.rdbuf(new Dispatcher(stream.rdbuf()));  // NOLINT: intentionally leaked
}

}  // namespace

StreamCapture::StreamCapture() {
  // Without the streams nothing can write to them; a later run installs
  // the dispatchers once the program has set them up.
  if (const StandardStreams* streams = standard_streams()) {
    install_in(streams->out);
    install_in(streams->err);
    install_in(streams->log);
  }
}

void StreamCapture::capture_this_thread_into(CapturedOutput* buffer) {
  capture_buffer = buffer;
}

void write_case_error(std::string_view text) {
  if (const StandardStreams* streams = standard_streams()) {
    streams->err.write(text.data(), static_cast<std::streamsize>(text.size())).flush();
  } else if (capture_buffer != nullptr) {
    capture_buffer->append(text);
  } else {
    for (std::string_view rest = text; !rest.empty();) {
      const ssize_t written = write(STDERR_FILENO, rest.data(), rest.size());
      if (written <= 0) break;
      rest.remove_prefix(static_cast<std::size_t>(written));
    }
  }
}

void flush_every_stream() {
  if (const StandardStreams* streams = standard_streams()) {
    streams->out.flush();
    streams->err.flush();
    streams->log.flush();
  }
  std::fflush(nullptr);
}

}  // namespace kiv::harness::detail
