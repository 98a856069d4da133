// The test grammars installed as a program and its files are, for the tests
// that run the real shells and man tools on them.
//
//   write_generated_files PREFIX
//
// writes the completion scripts and manual pages of the test grammars into
// PREFIX/share, laid out as installed, and links PREFIX/bin/tool and
// PREFIX/bin/odd to itself. Run under a grammar's name, it is that grammar's
// program: it answers the scripts' completion requests as a front end does,
// and otherwise parses its command line and prints what the parse ends
// with, if anything but matches.
#include <array>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kiv/argparse.h"
#include "odd_grammar.h"
#include "test_grammar.h"

namespace {

constexpr std::array<const kiv::argparse::Command*, 2> kGrammars = {&test_grammar::kTool,
                                                                    &odd_grammar::kOdd};

int run_as(const kiv::argparse::Command& root, std::span<const std::string_view> args) {
  const std::string variable = kiv::argparse::completion_variable(root);
  if (const char* shell = std::getenv(variable.c_str()); shell != nullptr && *shell != '\0') {
    const std::optional<std::string> reply = kiv::argparse::completion_reply(root, shell, args);
    if (reply) return kiv::argparse::write_standard_output(*reply);
    std::fprintf(stderr, "error: %s must name bash, zsh or fish\n", variable.c_str());
    return 2;
  }
  const kiv::argparse::Result<kiv::argparse::Matches> parsed = kiv::argparse::parse(root, args);
  return parsed ? 0 : parsed.error().print();
}

bool write_file(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream file(path, std::ios::binary);
  file.write(text.data(), static_cast<std::streamsize>(text.size()));
  file.close();
  if (!file) std::fprintf(stderr, "cannot write %s\n", path.c_str());
  return static_cast<bool>(file);
}

bool link_to(const std::filesystem::path& link, const std::filesystem::path& target) {
  std::error_code error;
  std::filesystem::create_directories(link.parent_path(), error);
  std::filesystem::remove(link, error);
  std::filesystem::create_symlink(target, link, error);
  if (error) std::fprintf(stderr, "cannot link %s: %s\n", link.c_str(), error.message().c_str());
  return !error;
}

bool install(const std::filesystem::path& prefix, const std::filesystem::path& self,
             const kiv::argparse::Command& root) {
  const std::string name(root.name());
  const std::filesystem::path share = prefix / "share";
  bool ok = link_to(prefix / "bin" / name, self);
  ok = write_file(share / "bash-completion/completions" / name,
                  kiv::argparse::bash_completion(root)) &&
       ok;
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
  const std::vector<std::string_view> args(argv, argv + argc);
  const std::string_view name = kiv::argparse::program_name(test_grammar::kTool, args);
  for (const kiv::argparse::Command* root : kGrammars)
    if (name == root->name()) return run_as(*root, args);

  if (argc != 2) {
    std::fprintf(stderr, "usage: write_generated_files PREFIX\n");
    return 2;
  }
  std::error_code error;
  const std::filesystem::path self = std::filesystem::canonical(argv[0], error);
  if (error) {
    std::fprintf(stderr, "cannot find myself as %s: %s\n", argv[0], error.message().c_str());
    return 1;
  }
  bool ok = true;
  for (const kiv::argparse::Command* root : kGrammars) ok = install(argv[1], self, *root) && ok;
  return ok ? 0 : 1;
}
