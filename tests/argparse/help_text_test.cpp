// Help and usage texts as golden text, and the outcomes that carry them.
#include <string>
#include <string_view>
#include <vector>

#include "error_kind_diagnostic.h"
#include "kiv/argparse/parser.h"
#include "kiv/harness.h"
#include "test_grammar.h"

namespace {

using kiv::argparse::help_text;
using Kind = kiv::argparse::ParseErrorKind;

// Relies on start being the first entry of kJobCommands; a change in that order would give the
// cases below the help of another command.
const kiv::argparse::Command& job_start() {
  return test_grammar::kJobCommands[0];
}

const kiv::harness::Registered root = kiv::harness::test("help_text::root", [] {
  // The second argument is the path shown after "Usage:". Each section has its own column, two
  // spaces past its longest entry: "-V, --version" has 13 characters, so the option texts begin 15
  // after the indent.
  kiv::harness::check_eq(help_text(test_grammar::kTool, "tool"),
                         "A tool to test the parser\n"
                         "\n"
                         "Usage: tool [COMMAND]\n"
                         "\n"
                         "Commands:\n"
                         "  put   Store a value\n"
                         "  say   Say words\n"
                         "  cat   Print files\n"
                         "  need  Needs a name\n"
                         "  job   Manage jobs\n"
                         "  help  Print this message or the help of the given subcommand(s)\n"
                         "\n"
                         "Options:\n"
                         "  -h, --help     Print help\n"
                         "  -V, --version  Print version\n");
});

const kiv::harness::Registered command_with_every_kind_of_argument =
    kiv::harness::test("help_text::command_with_every_kind_of_argument", [] {
      // The longest entry, "-m, --message <MESSAGE>", has 23 characters; with the indent of 2 and
      // a gap of 2 the texts begin at column 27, counted from 0, and so does the second line of
      // the --from-file help. Options without a letter are indented by 6 to line up with the other
      // long names. --limit has no help and ends without trailing spaces. A default follows the
      // help text in brackets.
      kiv::harness::check_eq(help_text(test_grammar::kPut, "tool put"),
                             "Store a value\n"
                             "\n"
                             "Usage: tool put [OPTIONS] <KEY> [MODE]\n"
                             "\n"
                             "Arguments:\n"
                             "  <KEY>   The key to store under\n"
                             "  [MODE]  How to store it [default: fast]\n"
                             "\n"
                             "Options:\n"
                             "      --count <COUNT>      How many copies [default: 3]\n"
                             "      --limit <LIMIT>\n"
                             "  -m, --message <MESSAGE>  A note kept with the value\n"
                             "  -v, --verbose            Say more\n"
                             "  -q, --quiet\n"
                             "      --from-file <PATH>   Read the value from PATH\n"
                             "                           instead of the command line\n"
                             "      --tag <TAG>          A tag; give it again for more\n"
                             "  -h, --help               Print help\n");
    });

const kiv::harness::Registered lists_required_options_and_many_values =
    kiv::harness::test("help_text::lists_required_options_and_many_values", [] {
      // A required option is named in the usage line, beside the [OPTIONS] that stands for the
      // rest. --level has a default but no help, so the bracket stands alone in the text column.
      kiv::harness::check_eq(help_text(test_grammar::kNeed, "tool need"),
                             "Needs a name\n"
                             "\n"
                             "Usage: tool need [OPTIONS] --name <NAME>\n"
                             "\n"
                             "Options:\n"
                             "      --name <NAME>    Who needs it\n"
                             "      --level <LEVEL>  [default: 1]\n"
                             "  -h, --help           Print help\n");
      // Angle brackets mark what must be given and square ones what may be left out; the dots
      // after [WORDS] mark a list.
      kiv::harness::check_eq(help_text(test_grammar::kSay, "tool say"),
                             "Say words\n"
                             "\n"
                             "Usage: tool say [OPTIONS] <SPEAKER> [WORDS]...\n"
                             "\n"
                             "Arguments:\n"
                             "  <SPEAKER>\n"
                             "  [WORDS]...  What to say\n"
                             "\n"
                             "Options:\n"
                             "      --loud\n"
                             "  -h, --help  Print help\n");
      // <FILES>... is a list that needs at least one value, unlike [WORDS]... above. An option
      // that takes several values at once has the dots too, while --tag in the help of put, which
      // is repeated instead, has none. -n has no long name and so no comma after it.
      kiv::harness::check_eq(help_text(test_grammar::kCat, "tool cat"),
                             "Print files\n"
                             "\n"
                             "Usage: tool cat [OPTIONS] <FILES>...\n"
                             "\n"
                             "Arguments:\n"
                             "  <FILES>...\n"
                             "\n"
                             "Options:\n"
                             "  -n                    Number the lines\n"
                             "      --also <ALSO>...  More files, up to the next option\n"
                             "      --exec <EXEC>...  A command and all its words\n"
                             "  -h, --help            Print help\n");
    });

const kiv::harness::Registered subcommands_required_and_hidden_aliases_left_out =
    kiv::harness::test("help_text::subcommands_required_and_hidden_aliases_left_out", [] {
      // <COMMAND> in angle brackets, where the root has [COMMAND]: job cannot run without a
      // subcommand. -V is missing because only the root lists it. The comparison is exact, so an
      // alias anywhere in the text would fail it.
      kiv::harness::check_eq(help_text(test_grammar::kJob, "tool job"),
                             "Manage jobs\n"
                             "\n"
                             "Usage: tool job [OPTIONS] <COMMAND>\n"
                             "\n"
                             "Commands:\n"
                             "  start  Start a job\n"
                             "  stop   Stop a job\n"
                             "  help   Print this message or the help of the given subcommand(s)\n"
                             "\n"
                             "Options:\n"
                             "      --dry-run  Only show what would happen\n"
                             "  -h, --help     Print help\n");
    });

// The outcomes that end a parse with a help text or the version.
const kiv::harness::Registered requests_and_the_text_they_carry =
    kiv::harness::test("help_text::requests_and_the_text_they_carry", [] {
      using test_grammar::kJob;
      using test_grammar::kPut;
      using test_grammar::kTool;
      // One command line and the outcome it must have. The views in argv point at string literals,
      // which outlive the table; the message is a string of its own because most of the expected
      // texts are built at run time.
      struct Case {
        std::vector<std::string_view> argv;
        Kind kind;
        std::string message;
      };
      // Expected texts come from help_text itself, whose wording the tests above pin down. The
      // cases below therefore test only which command's help is chosen and which path its usage
      // line shows.
      const std::string root_help = help_text(kTool, "tool");
      const std::string put_help = help_text(kPut, "tool put");
      const std::string job_help = help_text(kJob, "tool job");
      const std::string start_help = help_text(job_start(), "tool job start");
      // The first word is the program's name. A request wins over whatever follows it: in "-vh"
      // the h is reached after the flag v, and --bogus is never reported as unknown. Aliases and
      // both positions of "help" lead to the same text as the direct request. With /bin/tool the
      // usage line still says tool, so the directory does not reach it.
      const std::vector<Case> cases = {
          {{"tool", "-h"}, Kind::HelpRequested, root_help},
          {{"tool", "--help"}, Kind::HelpRequested, root_help},
          {{"tool", "help"}, Kind::HelpRequested, root_help},
          {{"tool", "-h", "nope"}, Kind::HelpRequested, root_help},  // ends the parse at once
          {{"tool", "put", "-h"}, Kind::HelpRequested, put_help},
          {{"tool", "put", "k", "-vh", "--bogus"}, Kind::HelpRequested, put_help},
          {{"tool", "store", "--help"}, Kind::HelpRequested, put_help},  // canonical name in usage
          {{"tool", "help", "put"}, Kind::HelpRequested, put_help},
          {{"tool", "help", "store"}, Kind::HelpRequested, put_help},
          {{"tool", "job", "-h"}, Kind::HelpRequested, job_help},
          {{"tool", "help", "job"}, Kind::HelpRequested, job_help},
          {{"tool", "job", "help"}, Kind::HelpRequested, job_help},
          {{"tool", "help", "job", "start"}, Kind::HelpRequested, start_help},
          {{"tool", "job", "help", "start"}, Kind::HelpRequested, start_help},
          {{"tool", "job", "start", "--help"}, Kind::HelpRequested, start_help},
          {{"/bin/tool", "job", "start", "-h"}, Kind::HelpRequested, start_help},
          // nothing given where help on empty is set (defaults do not count)
          {{"tool"}, Kind::HelpOnEmptyCommandLine, root_help},
          {{"tool", "--"}, Kind::HelpOnEmptyCommandLine, root_help},
          {{"tool", "job"}, Kind::HelpOnEmptyCommandLine, job_help},
          {{"tool", "-V"}, Kind::VersionRequested, "tool 2.0.1\n"},
          {{"tool", "--version"}, Kind::VersionRequested, "tool 2.0.1\n"},
          {{"tool", "-V", "put"}, Kind::VersionRequested, "tool 2.0.1\n"},
      };
      for (const Case& c : cases) {
        // The cases share one loop, so a failure needs its command line to be told from the
        // others.
        KIV_CONTEXT(c.argv);
        const kiv::argparse::Result<kiv::argparse::Matches> result =
            kiv::argparse::parse(kTool, c.argv);
        // Help and version texts come back as errors, so a parse that succeeds is the failure
        // here, and error() may be read only after this check.
        KIV_REQUIRE(!result);
        // The message alone is not enough: "tool" and "tool -h" carry the same text and differ
        // only in kind.
        kiv::harness::check_eq(result.error().kind(), c.kind);
        kiv::harness::check_eq(result.error().message(), c.message);
      }
    });

const kiv::harness::Registered the_help_subcommand_has_its_own_help =
    kiv::harness::test("help_text::the_help_subcommand_has_its_own_help", [] {
      // The first "help" is the built-in subcommand of job, the second is the argument that names
      // the command to explain, here help itself.
      const std::vector<std::string_view> argv = {"tool", "job", "help", "help"};
      const kiv::argparse::Result<kiv::argparse::Matches> result =
          kiv::argparse::parse(test_grammar::kTool, argv);
      KIV_REQUIRE(!result);
      // The usage line keeps the path through job, and the subcommand names are an optional list,
      // so a bare "help" is valid too. There is no Options section, unlike in the help of the
      // other commands.
      kiv::harness::check_eq(result.error().message(),
                             "Print this message or the help of the given subcommand(s)\n"
                             "\n"
                             "Usage: tool job help [COMMAND]...\n"
                             "\n"
                             "Arguments:\n"
                             "  [COMMAND]...  Print help for the subcommand(s)\n");
    });

}  // namespace
