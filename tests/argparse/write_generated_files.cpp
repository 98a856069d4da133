// Writes the completion scripts and manual pages of the test grammars into a
// directory laid out like share/, for the tests that run the real shells and
// man tools on them. Usage: write_generated_files SHARE_DIR
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "kiv/argparse/generators.h"
#include "odd_grammar.h"
#include "test_grammar.h"

namespace {

bool write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

bool write_all(const std::filesystem::path& share, const kiv::argparse::Command& root) {
  const std::string name(root.name());
  bool ok = write_file(share / "bash-completion/completions" / name,
                       kiv::argparse::bash_completion(root));
  ok = write_file(share / "zsh/site-functions" / ("_" + name),
                  kiv::argparse::zsh_completion(root)) &&
       ok;
  ok = write_file(share / "fish/vendor_completions.d" / (name + ".fish"),
                  kiv::argparse::fish_completion(root)) &&
       ok;
  for (const kiv::argparse::ManPage& page : kiv::argparse::man_pages(root, "2025-01-31"))
    ok = write_file(share / "man/man1" / page.file_name, page.text) && ok;
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: write_generated_files SHARE_DIR\n");
    return 2;
  }
  const std::filesystem::path share = argv[1];
  const bool ok = write_all(share, test_grammar::kTool) && write_all(share, odd_grammar::kOdd);
  return ok ? 0 : 1;
}
