// Help texts as users read them, compared whole with checked-in files.
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "parse_outcome.h"

namespace {

using Kind = kiv::argparse::ParseErrorKind;

// One command line with the outcome and the text it must give. Several rows may name the same
// golden file: six share root.txt, among them the row typed as /usr/bin/kiv, so the root help must
// not depend on how the program was invoked.
struct HelpLine {
  std::vector<std::string_view> argv;
  Kind kind;
  std::string_view golden_file;
};

// clang-format off
const std::vector<HelpLine> kHelpLines = {
    {{"kiv", "--help"}, Kind::HelpRequested, "root.txt"},
    {{"kiv", "-h"}, Kind::HelpRequested, "root.txt"},
    {{"kiv", "help"}, Kind::HelpRequested, "root.txt"},
    {{"/usr/bin/kiv", "--help"}, Kind::HelpRequested, "root.txt"},
    {{"kiv"}, Kind::HelpOnEmptyCommandLine, "root.txt"},
    {{}, Kind::HelpOnEmptyCommandLine, "root.txt"},
    {{"kiv", "live", "--help"}, Kind::HelpRequested, "live.txt"},
    {{"kiv", "help", "live"}, Kind::HelpRequested, "live.txt"},
    {{"kiv", "live", "help"}, Kind::HelpRequested, "live.txt"},
    {{"kiv", "live"}, Kind::HelpOnEmptyCommandLine, "live.txt"},
    {{"kiv", "poll", "--help"}, Kind::HelpRequested, "poll.txt"},
    {{"kiv", "new-alarm", "-h"}, Kind::HelpRequested, "new_alarm.txt"},
    {{"kiv", "help", "version-remind"}, Kind::HelpRequested, "version_remind.txt"},
    {{"kiv", "_psyche-wrapper", "--help"}, Kind::HelpRequested, "psyche_wrapper.txt"},
    {{"kiv", "_echo-commune", "--help"}, Kind::HelpRequested, "echo_commune.txt"},
    {{"kiv", "live", "fork", "--help"}, Kind::HelpRequested, "live_fork.txt"},
    {{"kiv", "live", "help", "fork"}, Kind::HelpRequested, "live_fork.txt"},
    {{"kiv", "help", "live", "signoff"}, Kind::HelpRequested, "live_signoff.txt"},
};
// clang-format on

std::string read_golden(std::string_view name) {
  std::ifstream in(std::string(KIV_CLI_GOLDEN_DIR) + "/" + std::string(name), std::ios::binary);
  if (!in.good()) kiv::harness::add_failure("no golden file " + std::string(name));
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

const kiv::harness::Registered golden =
    kiv::harness::test("help_golden::help_texts_match_their_golden_files", [] {
      for (const HelpLine& line : kHelpLines) {
        KIV_CONTEXT(line.argv);
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(line.argv);
        const kiv::argparse::ParseError* error = parse_outcome::checked_error(parsed);
        if (error == nullptr) continue;
        kiv::harness::check_eq(kiv::argparse::kind_name(error->kind()),
                               kiv::argparse::kind_name(line.kind));
        kiv::harness::check_eq(error->message(), read_golden(line.golden_file));
      }
    });

}  // namespace
