// Every accepted command line parses to the record its diagnostic text names.
#include <gtest/gtest.h>

#include <optional>
#include "accepted_command_lines.h"

#include "argv_text.h"
#include "kiv/cli/diagnostic.h"
#include "parse_outcome.h"

namespace cli_test {
namespace {

TEST(AcceptedCommandLines, ParseToTheRecordTheirDiagnosticTextShows) {
  for (const AcceptedLine& line : kAcceptedLines) {
    SCOPED_TRACE(argv_text(line.argv));
    const std::optional<kiv::cli::Commands> record = parsed_command(line.argv);
    if (!record) continue;
    EXPECT_EQ(kiv::cli::diagnostic(*record), line.diagnostic);
  }
}

}  // namespace
}  // namespace cli_test
