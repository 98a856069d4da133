/*
 * Renders command sets and parse errors as diagnostic text. Commands go through the walk over
 * their rows, while an error has no rows and is put together directly.
 */
#include "kiv/cli/diagnostic.h"

#include "kiv/text/quote.h"
#include "records/rows.h"

namespace kiv::cli {

std::string diagnostic(const Commands& command) {
  std::string out;
  detail::append_set(out, detail::kCommandsRows, &command);
  return out;
}

std::string diagnostic(const LiveCommands& command) {
  std::string out;
  detail::append_set(out, detail::kLiveCommandsRows, &command);
  return out;
}

// The kind is written bare and the message quoted.
std::string diagnostic(const argparse::ParseError& error) {
  std::string out = "ParseError { kind: ";
  out += argparse::kind_name(error.kind());
  out += ", message: ";
  text::append_quoted(out, error.message());
  out += " }";
  return out;
}

}  // namespace kiv::cli
