/*
 * Implements the parser's failure type from bare message to exit status. The static makers give a
 * short message, completed() returns a copy laid out as a full report, and print() sends the
 * message to the stream its kind calls for. Requests go through write_standard_output, whose
 * result becomes the exit status, so help that could not be written does not count as success.
 */
#include "kiv/argparse/parse_error.h"
#include "concat.h"
#include "kiv/text/quote.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <system_error>

namespace kiv::argparse {

std::string_view kind_name(ParseErrorKind kind) {
  switch (kind) {
    case ParseErrorKind::UnexpectedArgument:
      return "UnexpectedArgument";
    case ParseErrorKind::UnknownSubcommand:
      return "UnknownSubcommand";
    case ParseErrorKind::BadValue:
      return "BadValue";
    case ParseErrorKind::ConflictingArguments:
      return "ConflictingArguments";
    case ParseErrorKind::MissingArgument:
      return "MissingArgument";
    case ParseErrorKind::NoSubcommand:
      return "NoSubcommand";
    case ParseErrorKind::HelpRequested:
      return "HelpRequested";
    case ParseErrorKind::HelpOnEmptyCommandLine:
      return "HelpOnEmptyCommandLine";
    case ParseErrorKind::VersionRequested:
      return "VersionRequested";
  }
  // Reached only by a value outside the enumerators, such as a cast integer. Leaving out a default
  // case lets compilers warn when a new kind has no name here.
  return "UnknownKind";
}

ParseError ParseError::missing_argument(std::string_view id) {
  return ParseError(ParseErrorKind::MissingArgument,
                    detail::concat({"the following required argument was not provided: ", id}),
                    std::string(id));
}

ParseError ParseError::no_subcommand() {
  return ParseError(ParseErrorKind::NoSubcommand,
                    "a subcommand is required but one was not provided");
}

ParseError ParseError::unknown_subcommand(std::string_view name) {
  // The name comes from the command line, so the message gets it escaped while the offending text
  // keeps it as typed.
  return ParseError(
      ParseErrorKind::UnknownSubcommand,
      detail::concat({"the subcommand '", text::escaped(name, '\''), "' wasn't recognized"}),
      std::string(name));
}

bool ParseError::is_request() const {
  return kind_ == ParseErrorKind::HelpRequested || kind_ == ParseErrorKind::VersionRequested;
}

int ParseError::print() const {
  if (is_request()) return write_standard_output(message_);
  std::fwrite(message_.data(), 1, message_.size(), stderr);
  std::fflush(stderr);
  return exit_status();
}

// Call this once, on a bare message: a second call would wrap the finished report in another
// "error: " and usage.
ParseError ParseError::completed(std::string_view usage_line) const {
  std::string full;
  // The fixed text takes 7 + 2 + 38 = 47 characters, so 56 covers it and the appends need no
  // further allocation.
  full.reserve(message_.size() + usage_line.size() + 56);
  full += "error: ";
  full += message_;
  full += "\n\n";
  full += usage_line;
  full += "\n\nFor more information, try '--help'.\n";
  return ParseError(kind_, std::move(full), offending_);
}

int write_standard_output(std::string_view text) {
  // The first failure's reason: a failed write usually fails the flush too.
  int reason = 0;
  bool failed = false;
  const auto note_failure = [&] {
    if (!failed) reason = errno;
    failed = true;
  };
  // A failing stream call need not set errno, so a value left from earlier work would be reported
  // as the reason. Zero stands for no known reason, and the message then ends without one.
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), stdout) != text.size()) note_failure();
  // fwrite may only have filled the buffer, so an error such as a full disk can first show here.
  // Without the flush the function would report success too early.
  if (std::fflush(stdout) != 0) note_failure();
  if (!failed) return 0;
  std::string message = "error: cannot write to standard output";
  if (reason != 0) {
    message += ": ";
    message += std::generic_category().message(reason);
  }
  message += '\n';
  std::fwrite(message.data(), 1, message.size(), stderr);
  std::fflush(stderr);
  return kOutputFailureStatus;
}

}  // namespace kiv::argparse
