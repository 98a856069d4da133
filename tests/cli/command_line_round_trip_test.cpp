// A record rendered back into its command line parses to the same record.
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli/command_line.h"
#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "kiv_command_lines.h"
#include "parse_outcome.h"

namespace {

// Each accepted line is parsed to a record, the record is rendered to words, and the words are
// parsed again. The two records are compared, not the two lines, because a rendering may spell the
// same command differently.
const kiv::harness::Registered every_accepted_record =
    kiv::harness::test("round_trip::every_accepted_record_parses_back_from_its_command_line", [] {
      for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
        if (!line.accepted) continue;
        KIV_CONTEXT(line.argv.words());
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(line.argv.words());
        const kiv::cli::Commands* record = parse_outcome::checked_command(parsed);
        // Without a record there is nothing to render, so the walk moves on to the next row.
        if (record == nullptr) continue;

        const std::vector<std::string> words = kiv::cli::command_line(*record);
        // These views point into the strings of words, so words must stay alive and unchanged
        // until the second parse has been compared.
        const std::vector<std::string_view> rendered(words.begin(), words.end());
        // This stays in scope to the end of the row, so a failure of the second parse or of the
        // comparison also shows the rendered words.
        const kiv::harness::Context rendered_as("rendered as", rendered);
        const parse_outcome::Parsed again = kiv::cli::Cli::parse_arguments(rendered);
        const kiv::cli::Commands* reparsed = parse_outcome::checked_command(again);
        if (reparsed == nullptr) continue;
        if (!(*reparsed == *record)) {
          kiv::harness::add_failure("parsed back to " + kiv::cli::diagnostic(*reparsed) +
                                    "\ninstead of " + kiv::cli::diagnostic(*record));
        }
      }
    });

// The spawners of the wrappers rely on the positional layout itself.
const kiv::harness::Registered wrappers =
    kiv::harness::test("round_trip::wrappers_are_rendered_by_their_positional_layout", [] {
      // The values follow the command name by position alone, with no option names, so moving one
      // would change what the others mean: 480 is the period because it comes second.
      kiv::harness::check_eq(
          kiv::cli::command_line(kiv::cli::PsycheWrapper{.self_id = "myid",
                                                         .period = 480,
                                                         .gen = 3,
                                                         .session_name = "sess",
                                                         .pulse_psyche = "1"}),
          std::vector<std::string>{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess", "1"});
      // The true flag becomes --force and the false one leaves no word at all. The "--" must come
      // before the positionals, since "-psyche" starts with a hyphen and would otherwise be taken
      // for an option.
      kiv::harness::check_eq(kiv::cli::command_line(kiv::cli::EchoCommune{.force = true,
                                                                          .forward_to_self = false,
                                                                          .session_uuid = "uuid",
                                                                          .self_id = "myid",
                                                                          .psyche_id = "-psyche"}),
                             std::vector<std::string>{"kiv", "_echo-commune", "--force", "--",
                                                      "uuid", "myid", "-psyche"});
    });

}  // namespace
