// Help texts as users read them, compared whole with checked-in files.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "argv_text.h"
#include "parse_outcome.h"

namespace cli_test {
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
  // Binary mode keeps line endings as stored, so the comparison is byte for byte on platforms that
  // translate them in text mode.
  std::ifstream in(std::string(KIV_CLI_GOLDEN_DIR) + "/" + std::string(name), std::ios::binary);
  // This check doesn't stop the test. A file that can't be opened yields an empty string, and the
  // caller's comparison then usually fails as well, under the trace of the same row.
  EXPECT_TRUE(in.good()) << "no golden file " << name;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(HelpGolden, HelpTextsMatchTheirGoldenFiles) {
  for (const HelpLine& line : kHelpLines) {
    SCOPED_TRACE(argv_text(line.argv));
    // Help arrives through the error side of the parse result. If the line parses instead,
    // parse_error has recorded the failure, and moving on lets the remaining rows still run.
    const std::optional<kiv::argparse::ParseError> error = parse_error(line.argv);
    if (!error) continue;
    EXPECT_EQ(kiv::argparse::kind_name(error->kind()), kiv::argparse::kind_name(line.kind));
    EXPECT_EQ(error->message(), read_golden(line.golden_file));
  }
}

}  // namespace
}  // namespace cli_test
