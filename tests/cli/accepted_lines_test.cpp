// Every accepted command line of the table parses to the record its
// diagnostic text names, and the table holds each line once.
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "kiv_command_lines.h"
#include "parse_outcome.h"

namespace {

using command_lines::CommandLine;
using command_lines::kCommandLines;

const kiv::harness::Registered accepted =
    kiv::harness::test("accepted_lines::parse_to_the_record_their_diagnostic_text_shows", [] {
      for (const CommandLine& line : kCommandLines) {
        if (!line.accepted) continue;
        KIV_CONTEXT(line.argv.words());
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(line.argv.words());
        const kiv::cli::Commands* record = parse_outcome::checked_command(parsed);
        if (record == nullptr) continue;
        kiv::harness::check_eq(kiv::cli::diagnostic(*record), line.record);
      }
    });

// A line written twice would be two places to keep; a case name on two rows
// would leave one of them without its case.
const kiv::harness::Registered once =
    kiv::harness::test("accepted_lines::each_line_and_case_name_is_in_the_table_once", [] {
      std::set<std::vector<std::string_view>> lines;
      std::set<std::string_view> case_names;
      for (const CommandLine& line : kCommandLines) {
        KIV_CONTEXT(line.argv.words());
        const std::vector<std::string_view> words(line.argv.begin(), line.argv.end());
        if (!lines.insert(words).second) kiv::harness::add_failure("a second row for this line");
        if (!line.case_name.empty() && !case_names.insert(line.case_name).second) {
          kiv::harness::add_failure("a second row for the case " + std::string(line.case_name));
        }
      }
    });

}  // namespace
