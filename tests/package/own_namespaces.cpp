// A consumer's translation unit with top-level namespaces named like the
// libraries' own: every public header must still compile beside them, and
// the check macros must still reach the harness. Building this file is the
// test.
namespace text {
struct escaped {};
int append_quoted = 0;
}  // namespace text
namespace cli {
struct Cli {};
}  // namespace cli
namespace argparse {
struct Arg {};
struct Command {};
}  // namespace argparse
namespace harness {
struct TestCase {};
void check() {}
}  // namespace harness

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"
#include "kiv/argparse/generators.h"
#include "kiv/argparse/matches.h"
#include "kiv/argparse/parse_error.h"
#include "kiv/argparse/parser.h"
#include "kiv/argparse/result.h"
#include "kiv/cli.h"
#include "kiv/harness.h"
#include "kiv/text.h"
#include "kiv/text/decimal.h"
#include "kiv/text/json.h"
#include "kiv/text/quote.h"
#include "kiv/text/roff.h"
#include "kiv/text/shell.h"
#include "kiv/text/utf8.h"
#include "kiv/text/xml.h"

namespace {

constexpr kiv::harness::TestCase uses_the_macros = kiv::harness::test("uses_the_macros", [] {
  KIV_REQUIRE(kiv::text::escaped("a") == "a");
  KIV_CHECK(kiv::cli::Cli::parse_arguments({"kiv", "hook-check"}).has_value());
  KIV_CONTEXT("own namespaces");
});

}  // namespace

const kiv::harness::TestCase& own_namespaces_case() {
  return uses_the_macros;
}
