// Writes kiv's shell completions and manual pages, generated from its command
// tree, into a directory laid out like an installation's share/ directory:
//
//   kiv_user_files --date 2025-01-31 OUT_DIR
//     OUT_DIR/bash-completion/completions/kiv
//     OUT_DIR/zsh/site-functions/_kiv
//     OUT_DIR/fish/vendor_completions.d/kiv.fish
//     OUT_DIR/man/man1/kiv.1, kiv-setup.1, ... kiv-live-start.1, ...
//
// The build runs it; every file that cannot be written fails it.
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/argparse/generators.h"
#include "kiv/argparse/parser.h"
#include "kiv/cli.h"

namespace {

// main takes the values out by these same names, and dereferences them unchecked because both are
// required; a change here needs one there.
constexpr std::array kArgs = {
    kiv::argparse::Arg("out_dir")
        .value_kind(kiv::argparse::kinds::Path)
        .required()
        .help("Where to write, laid out like share/"),
    kiv::argparse::Arg("date").long_option().required().help(
        "The date the manual pages carry, as 2025-01-31"),
};
constexpr kiv::argparse::Command kProgram =
    kiv::argparse::Command("kiv_user_files")
        .about("Write kiv's shell completions and manual pages")
        .args(kArgs);

// Returns false so that write_file can report and fail in one statement. The precision in %.*s is
// needed because a string_view need not end in a null byte.
bool report(const std::filesystem::path& path, std::string_view problem) {
  std::fprintf(stderr, "kiv_user_files: cannot write '%s': %.*s\n", path.c_str(),
               static_cast<int>(problem.size()), problem.data());
  return false;
}

// Creates missing parent directories first; ones that exist already are no error. An existing file
// is replaced.
bool write_file(const std::filesystem::path& path, std::string_view text) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return report(path, error.message());
  std::FILE* const file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return report(path, std::strerror(errno));
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose may overwrite errno, so the write's error is saved first. The close is checked too,
  // because buffered text may only reach the disk there; if both fail, the close's error is the
  // one reported.
  const int saved = errno;
  if (std::fclose(file) != 0) return report(path, std::strerror(errno));
  if (!written) return report(path, std::strerror(saved));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string_view> args(argv, argv + argc);
  kiv::argparse::Result<kiv::argparse::Matches> parsed = kiv::argparse::parse(kProgram, args);
  if (!parsed) return parsed.error().print();
  const std::filesystem::path out = *parsed->take_one<std::filesystem::path>("out_dir");
  const std::string date = *parsed->take_one<std::string>("date");

  const kiv::argparse::Command tree = kiv::cli::Cli::command_tree();
  const std::string name(tree.name());
  // write_file stands to the left of && in the steps that follow, so each file is still attempted
  // after an earlier one failed, and one run names every file that could not be written.
  bool ok = write_file(out / "bash-completion" / "completions" / name,
                       kiv::argparse::bash_completion(tree));
  ok = write_file(out / "zsh" / "site-functions" / ("_" + name),
                  kiv::argparse::zsh_completion(tree)) &&
       ok;
  ok = write_file(out / "fish" / "vendor_completions.d" / (name + ".fish"),
                  kiv::argparse::fish_completion(tree)) &&
       ok;
  for (const kiv::argparse::ManPage& page : kiv::argparse::man_pages(tree, date))
    ok = write_file(out / "man" / "man1" / page.file_name, page.text) && ok;
  // One failed file is enough for status 1, though the others have been written.
  return ok ? 0 : 1;
}
