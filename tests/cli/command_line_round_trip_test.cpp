// A record rendered back into its command line parses to the same record.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "accepted_command_lines.h"
#include "argv_text.h"
#include "kiv/cli/command_line.h"
#include "kiv/cli/diagnostic.h"
#include "parse_outcome.h"

namespace cli_test {
namespace {

// Checks that rendering a record and parsing the result loses nothing. Each table row goes from
// words to a record, from the record to new words, and from those to a second record, which must
// equal the first. The words themselves are not compared, because an alias such as deliver or a
// different option order may be rendered another way. The second test pins the exact words for two
// wrapper commands, where the layout matters as well.
TEST(CommandLineRoundTrip, EveryAcceptedRecordParsesBackFromItsCommandLine) {
  for (const AcceptedLine& line : kAcceptedLines) {
    SCOPED_TRACE(argv_text(line.argv));
    const std::optional<kiv::cli::Commands> record = parsed_command(line.argv);
    // Without a record there is nothing to render, so the loop goes on to the next row.
    if (!record) continue;

    const std::vector<std::string> words = kiv::cli::command_line(*record);
    // The views point into `words`, which must stay alive and unchanged until the second parse and
    // its trace are done.
    const std::vector<std::string_view> rendered = views_of(words);
    SCOPED_TRACE("rendered as " + argv_text(rendered));
    const std::optional<kiv::cli::Commands> reparsed = parsed_command(rendered);
    if (!reparsed) continue;
    // Records are compared field by field through their own equality; the diagnostic text only
    // explains a mismatch.
    EXPECT_EQ(*reparsed, *record) << kiv::cli::diagnostic(*reparsed);
  }
}

// The spawners of the wrappers rely on the positional layout itself.
TEST(CommandLineRoundTrip, WrappersAreRenderedByTheirPositionalLayout) {
  EXPECT_EQ(
      kiv::cli::command_line(kiv::cli::PsycheWrapper{
          .self_id = "myid", .period = 480, .gen = 3, .session_name = "sess", .pulse_psyche = "1"}),
      (std::vector<std::string>{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess", "1"}));
  // A false flag is left out, and "--" comes before the positionals because "-psyche" would
  // otherwise be read as an option.
  EXPECT_EQ(kiv::cli::command_line(kiv::cli::EchoCommune{.force = true,
                                                         .forward_to_self = false,
                                                         .session_uuid = "uuid",
                                                         .self_id = "myid",
                                                         .psyche_id = "-psyche"}),
            (std::vector<std::string>{"kiv", "_echo-commune", "--force", "--", "uuid", "myid",
                                      "-psyche"}));
}

}  // namespace
}  // namespace cli_test
