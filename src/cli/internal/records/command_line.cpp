/*
 * Turns a command back into an argument list, with the program name ahead of the words its rows
 * yield.
 */
#include "kiv/cli/command_line.h"

#include "kiv/cli/parse.h"
#include "records/rows.h"

namespace kiv::cli {

std::vector<std::string> command_line(const Commands& command) {
  std::vector<std::string> words;
  words.emplace_back(Cli::kName);
  detail::append_set_words(words, detail::kCommandsRows, &command);
  return words;
}

}  // namespace kiv::cli
