#include "kiv/argparse/parse_error.h"
#include "concat.h"
#include "kiv/text/quote.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace argparse {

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
  return ParseError(
      ParseErrorKind::UnknownSubcommand,
      detail::concat({"the subcommand '", text::escaped(name, '\''), "' wasn't recognized"}),
      std::string(name));
}

bool ParseError::is_request() const {
  return kind_ == ParseErrorKind::HelpRequested || kind_ == ParseErrorKind::VersionRequested;
}

int ParseError::print() const {
  std::FILE* const stream = is_request() ? stdout : stderr;
  std::fwrite(message_.data(), 1, message_.size(), stream);
  std::fflush(stream);
  return exit_status();
}

ParseError ParseError::completed(std::string_view usage_line) const {
  std::string full;
  full.reserve(message_.size() + usage_line.size() + 56);
  full += "error: ";
  full += message_;
  full += "\n\n";
  full += usage_line;
  full += "\n\nFor more information, try '--help'.\n";
  return ParseError(kind_, std::move(full), offending_);
}

}  // namespace argparse
