// The one failure type of the parser: a kind, a message, the offending text.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace kiv::argparse {

enum class ParseErrorKind : std::uint8_t {
  UnexpectedArgument,
  UnknownSubcommand,
  BadValue,
  ConflictingArguments,
  MissingArgument,
  NoSubcommand,
  HelpRequested,
  HelpOnEmptyCommandLine,
  VersionRequested,
};

// "UnexpectedArgument", "BadValue", ...
std::string_view kind_name(ParseErrorKind kind);

class ParseError {
 public:
  ParseError(ParseErrorKind kind, std::string message, std::string offending = {})
      : kind_(kind), message_(std::move(message)), offending_(std::move(offending)) {}

  // Bare messages of the record conversions; complete them with `completed`.
  static ParseError missing_argument(std::string_view id);
  static ParseError no_subcommand();
  static ParseError unknown_subcommand(std::string_view name);

  ParseErrorKind kind() const { return kind_; }
  // For help and version requests the text to print as it stands; for a
  // failure the whole report: "error: ...", usage, and the hint to try --help.
  const std::string& message() const { return message_; }
  // What the error is about, as given: the undeclared argument or the word
  // that names no subcommand; for a conflict both arguments, as "--a, --b";
  // for a bad value the rejected text (the message names the argument too);
  // for a missing argument the argument (the id for the bare conversion
  // error, the usage form such as "<ID>" for the parser's); empty for the
  // rest.
  const std::string& offending() const { return offending_; }

  // Help and version are requests: standard output, exit status 0. Every other
  // kind, HelpOnEmptyCommandLine included, is a failure: standard error, 2.
  bool is_request() const;
  int exit_status() const { return is_request() ? 0 : 2; }
  // Writes the message where it belongs and returns the exit status, so a
  // front end ends with `return error.print();`. Help or a version that
  // cannot be written is a failure: see `write_standard_output`. A failure
  // that cannot be written keeps its status; there is nowhere left to say more.
  int print() const;

  // The same error with its bare message turned into the full failure layout:
  // "error: " + message, a blank line, `usage_line`, a blank line and
  // "For more information, try '--help'." with a line break.
  ParseError completed(std::string_view usage_line) const;

 private:
  ParseErrorKind kind_;
  std::string message_;
  std::string offending_;
};

// The exit status of a program whose standard output could not be written.
inline constexpr int kOutputFailureStatus = 1;

// Writes `text` to standard output and flushes it. Returns 0 when all of it
// was written; otherwise says why on standard error ("error: cannot write to
// standard output: No space left on device") and returns kOutputFailureStatus.
// A pipe without a reader raises SIGPIPE as for any write; only where that
// signal is ignored does the write fail here, with "Broken pipe".
int write_standard_output(std::string_view text);

}  // namespace kiv::argparse
