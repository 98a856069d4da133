// Console text on its way to a sink: gathered per event and sent in one
// write, coloured on request, and latching the first write error so that
// the run can stop and report it. Events may gather for up to 100 ms when
// the output is a pipe or a file, which saves the reader a wake-up per
// result line; on a terminal each is sent when it is done.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "report/sink.h"

namespace kiv::harness::detail {

enum class Color : std::uint8_t { green, red, yellow };

class Output {
 public:
  Output(Sink& sink, bool colored, bool gather = false)
      : sink_(sink), colored_(colored), gather_(gather) {}

  void text(std::string_view plain) { pending_.append(plain); }
  // `raw` escaped as the diagnostic text escapes a name (kiv::text).
  void escaped(std::string_view raw);
  void colored(std::string_view word, Color color);
  // The end of an event: sends what is pending, unless events gather and
  // neither 4 KiB nor 100 ms have come together since the last send.
  void event_done();
  // Sends what is pending when 100 ms have passed since the last send.
  void flush_if_due();
  // Sends what is pending; nothing more is sent once a write has failed.
  void flush();

  bool failed() const { return error_.has_value(); }
  // The first write error, described.
  const std::optional<std::string>& error() const { return error_; }

 private:
  static constexpr std::size_t gathered_bytes = 4096;
  static constexpr std::chrono::milliseconds gathered_time{100};

  Sink& sink_;
  bool colored_;
  bool gather_;
  std::chrono::steady_clock::time_point last_sent_ = std::chrono::steady_clock::now();
  std::string pending_;
  std::optional<std::string> error_;
};

}  // namespace kiv::harness::detail
