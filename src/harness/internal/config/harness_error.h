// The harness's own failures, as values: a usage error (the command line or
// the environment asks for something the harness cannot do) or an io error
// (the report or the logfile could not be written). run() prints either as
// "error: " and its message on standard error and returns 101.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kiv::harness::detail {

struct HarnessError {
  enum class Kind : std::uint8_t { usage, io };

  Kind kind = Kind::usage;
  std::string message;  // without the "error: " that run() prints before it

  static HarnessError usage(std::string message) { return {Kind::usage, std::move(message)}; }
  // `doing` says what failed, e.g. "writing XML_OUTPUT_FILE \"report.xml\""
  // or "listing tests"; `description` is the system's, e.g. "Broken pipe
  // (os error 32)".
  static HarnessError io_when(const std::string& doing, const std::string& description) {
    return {Kind::io, "io error when " + doing + ": " + description};
  }
  // The logfile named by --logfile could not be opened or written; `doing`
  // is "opening" or "writing".
  static HarnessError logfile(std::string_view doing, std::string_view path,
                              const std::string& description);
};

}  // namespace kiv::harness::detail
