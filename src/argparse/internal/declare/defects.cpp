// Programming defects stop the program with a message that names the command
// and the id; they are never returned as ParseErrors.
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "declare/defects.h"
#include "kiv/argparse/detail/result_defect.h"
#include "kiv/argparse/detail/tree_defect.h"

namespace kiv::argparse::detail {
namespace {

// Written by length, since a string_view need not end in a NUL.
void write(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stderr);
}

// Gives, for example, "argparse: broken command tree: command 'kiv', id 'port': " and the rule;
// with an empty `command` the id follows `what` directly.
[[noreturn]] void stop(std::string_view what, std::string_view command, std::string_view id,
                       std::string_view rule) {
  write("argparse: ");
  write(what);
  if (!command.empty()) {
    write(": command '");
    write(command);
    write("'");
  }
  write(", id '");
  write(id);
  write("': ");
  write(rule);
  write("\n");
  // abort need not flush open streams, so without this the message could be lost if stderr has
  // been given a buffer.
  std::fflush(stderr);
  std::abort();
}

}  // namespace

// Builds its own message instead of calling stop(), because a result has no command or id to name.
void result_defect(std::string_view read, std::string_view held) {
  write("argparse: wrong read of a parse result: ");
  write(read);
  write(" of a result that holds ");
  write(held);
  write("\n");
  std::fflush(stderr);
  std::abort();
}

void tree_defect(std::string_view command, std::string_view id, std::string_view rule) {
  stop("broken command tree", command, id, rule);
}

void read_defect(std::string_view command, std::string_view id, std::string_view rule) {
  stop("wrong read of parse matches", command, id, rule);
}

}  // namespace kiv::argparse::detail
