/*
 * Adds words to the pending text, inside ANSI colour codes when colour is on, and hands that text
 * to the sink on flush.
 */
#include "harness/output.h"

namespace harness {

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

void Output::flush() {
  if (pending_.empty()) return;
  if (!error_) {
    if (const int error_number = sink_.write(pending_); error_number != 0) {
      error_ = describe_os_error(error_number);
    }
  }
  // Cleared after a failure too, so that text for a failed sink does not pile up.
  pending_.clear();
}

}  // namespace harness
