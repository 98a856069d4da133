// Command lines the grammar rejects, each with the kind of its ParseError
// (the table's rejected rows), and the help and version outcomes.
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli/diagnostic.h"
#include "kiv/cli/parse.h"
#include "kiv/harness.h"
#include "kiv_command_lines.h"
#include "parse_outcome.h"

namespace {

const kiv::harness::Registered with_their_kind =
    kiv::harness::test("rejected_lines::fail_with_their_kind", [] {
      for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
        if (line.accepted) continue;
        KIV_CONTEXT(line.argv.words());
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(line.argv.words());
        const kiv::argparse::ParseError* error = parse_outcome::checked_error(parsed);
        if (error == nullptr) continue;
        const kiv::harness::Context message("message", error->message());
        kiv::harness::check_eq(kiv::argparse::kind_name(error->kind()),
                               kiv::argparse::kind_name(line.error_kind));
      }
    });

// The whole report where its wording was chosen for what users type.
const kiv::harness::Registered messages =
    kiv::harness::test("rejected_lines::messages_answer_what_was_typed", [] {
      struct Report {
        std::vector<std::string_view> argv;
        std::string_view message;
      };
      const std::vector<Report> reports = {
          {{"kiv", "stop", "--", "a", "--all"},
           "error: unexpected argument '--all' found\n\n"
           "  tip: '--all' was taken as a value because it comes after '--'\n\n"
           "Usage: kiv stop [OPTIONS] [ID]\n\n"
           "For more information, try '--help'.\n"},
          {{"kiv", "doctor", "--", "--fix"},
           "error: unexpected argument '--fix' found\n\n"
           "  tip: '--fix' was taken as a value because it comes after '--'\n\n"
           "Usage: kiv doctor [OPTIONS]\n\n"
           "For more information, try '--help'.\n"},
          {{"kiv", "poll", "myid", "--timeout", "-5"},
           "error: the value '-5' for '--timeout <TIMEOUT>' starts with '-', so it must be "
           "attached: '--timeout=-5'\n\n"
           "Usage: kiv poll [OPTIONS] <ID> [MODE]\n\n"
           "For more information, try '--help'.\n"},
          // An option in the value's place still means the value is missing.
          {{"kiv", "poll", "myid", "--timeout", "--once"},
           "error: a value is required for '--timeout <TIMEOUT>' but none was supplied\n\n"
           "Usage: kiv poll [OPTIONS] <ID> [MODE]\n\n"
           "For more information, try '--help'.\n"},
      };
      for (const Report& report : reports) {
        KIV_CONTEXT(report.argv);
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(report.argv);
        const kiv::argparse::ParseError* error = parse_outcome::checked_error(parsed);
        if (error != nullptr) kiv::harness::check_eq(error->message(), report.message);
      }
    });

const kiv::harness::Registered version =
    kiv::harness::test("rejected_lines::version_is_the_root_name_and_version_on_one_line", [] {
      for (std::string_view flag : {"--version", "-V"}) {
        KIV_CONTEXT(flag);
        const std::vector<std::string_view> argv = {"kiv", flag};
        const parse_outcome::Parsed parsed = kiv::cli::Cli::parse_arguments(argv);
        if (parsed) kiv::harness::fail("the version request parsed to a record");
        const kiv::argparse::ParseError& error = parsed.error();
        kiv::harness::check_eq(kiv::cli::diagnostic(error),
                               "ParseError { kind: VersionRequested, message: \"kiv " +
                                   std::string(kiv::cli::version) + "\\n\" }");
        KIV_CHECK(error.is_request());
      }
    });

}  // namespace
