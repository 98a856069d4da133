// The parser's own errors, each as the complete report: "error: " and the
// message, the usage line of the command concerned (`command` shown as
// `path`), and the hint to try --help. Built only when matching fails.
// Internal.
#pragma once

#include <string>
#include <string_view>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/argparse/parse_error.h"

namespace kiv::argparse::detail {

// `shown` is the part of `word` that names nothing ("-x" out of "-ax");
// `value_slot_free` adds the tip to pass a hyphen word after "--".
ParseError unexpected_argument(const Command& command, std::string_view path,
                               std::string_view shown, std::string_view word, bool value_slot_free);
// A value attached to a flag: `--all=yes`.
ParseError unexpected_value(const Command& command, std::string_view path, std::string_view option,
                            std::string_view value, std::string_view word);
ParseError unknown_subcommand(const Command& command, std::string_view path, std::string_view word);
// A word after "--" that no positional takes.
ParseError unexpected_after_separator(const Command& command, std::string_view path,
                                      std::string_view word);
// An option at the end of the line, or followed by another option.
ParseError missing_value(const Command& command, std::string_view path, const Arg& arg,
                         std::string_view word);
// An option followed by a word that begins with '-' and names no option of
// the command: most likely a value, which must then be attached (`word=next`).
ParseError value_not_attached(const Command& command, std::string_view path, const Arg& arg,
                              std::string_view word, std::string_view next);
ParseError bad_value(const Command& command, std::string_view path, const Arg& arg,
                     std::string_view text, std::string_view problem);
ParseError given_twice(const Command& command, std::string_view path, const Arg& arg);
ParseError conflict(const Command& command, std::string_view path, const Arg& first,
                    const Arg& second);
ParseError missing_required(const Command& command, std::string_view path, const Arg& arg);
ParseError no_subcommand(const Command& command, std::string_view path);

// True when `word` ("--name", "--name=x", "-abc") would be read as one of
// `command`'s options, the built-in help and version flags included.
bool names_option(const Command& command, std::string_view word);

}  // namespace kiv::argparse::detail
