#include "report/output.h"

#include <algorithm>

#include "kiv/text/quote.h"
#include "os/os_text.h"

namespace kiv::harness::detail {

void Output::escaped(std::string_view raw) {
  // Printable ASCII but the backslash is kept as it is: most names are all
  // of it, and need no decoding.
  const bool kept = std::all_of(raw.begin(), raw.end(),
                                [](char c) { return c >= 0x20 && c <= 0x7e && c != '\\'; });
  if (kept) {
    pending_.append(raw);
  } else {
    text::append_escaped(pending_, raw);
  }
}

void Output::colored(std::string_view word, Color color) {
  if (!colored_) {
    pending_.append(word);
    return;
  }
  switch (color) {
    case Color::green:
      pending_ += "\x1b[32m";
      break;
    case Color::red:
      pending_ += "\x1b[31m";
      break;
    case Color::yellow:
      pending_ += "\x1b[33m";
      break;
  }
  pending_.append(word);
  pending_ += "\x1b[0m";
}

void Output::event_done() {
  // Without gathering, every event is sent at once; with it, size is checked before time.
  if (!gather_ || pending_.size() >= gathered_bytes) {
    flush();
  } else {
    flush_if_due();
  }
}

void Output::flush_if_due() {
  if (std::chrono::steady_clock::now() - last_sent_ >= gathered_time) flush();
}

void Output::flush() {
  last_sent_ = std::chrono::steady_clock::now();
  if (pending_.empty()) return;
  if (!error_) {
    if (const int error_number = sink_.write(pending_); error_number != 0) {
      error_ = describe_os_error(error_number);
    }
  }
  // Cleared after a failure too, so text written after an error does not pile up in memory.
  pending_.clear();
}

}  // namespace kiv::harness::detail
