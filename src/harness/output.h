// Console text on its way to a sink: gathered per event and sent in one
// write, coloured on request, and latching the first write error so that
// the run can stop and report it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "harness/sink.h"

namespace harness {

enum class Color : std::uint8_t { green, red, yellow };

class Output {
 public:
  Output(Sink& sink, bool colored) : sink_(sink), colored_(colored) {}

  void text(std::string_view plain) { pending_.append(plain); }
  void colored(std::string_view word, Color color);
  // Sends what is pending; nothing more is sent once a write has failed.
  void flush();

  bool failed() const { return error_.has_value(); }
  // The first write error, described.
  const std::optional<std::string>& error() const { return error_; }

 private:
  Sink& sink_;
  bool colored_;
  std::string pending_;
  std::optional<std::string> error_;
};

}  // namespace harness
