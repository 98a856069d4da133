// A shared object's cases: the kiv grammar parsed and the harness run from
// inside a library that a program loads, with the static kiv libraries
// linked into it. kiv_plugin_run is its one entry.
#include <array>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kiv/cli.h"
#include "kiv/harness.h"
#include "kiv/harness/child_process.h"

namespace {

std::string meaning_of(std::vector<std::string_view> argv) {
  const kiv::argparse::Result<kiv::cli::Cli> parsed = kiv::cli::Cli::parse_arguments(argv);
  if (!parsed) kiv::harness::fail("refused: " + parsed.error().message());
  return kiv::cli::diagnostic(*parsed->command);
}

// Registers itself: the registration reaches the harness inside this object.
const kiv::harness::Registered parses_a_command_line =
    kiv::harness::test("parses_a_command_line", [] {
      kiv::harness::require_eq(
          meaning_of({"kiv", "live", "start", "doyle", "--period", "60"}),
          std::string(
              R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })"));
    });

// Beside the harness's other threads the call runs in a fresh start of the
// program, which must load this object again to reach it.
const kiv::harness::Registered runs_a_call_in_a_child =
    kiv::harness::test("runs_a_call_in_a_child", [] {
      const kiv::harness::ChildResult child = kiv::harness::run_in_child([] {
        std::fputs(meaning_of({"kiv", "hook-check"}).c_str(), stdout);
        return 3;
      });
      kiv::harness::require_eq(child.exit_status, std::optional<int>(3));
      kiv::harness::require_eq(child.out, std::string("HookCheck"));
    });

constexpr kiv::harness::TestCase refuses_a_bad_period =
    kiv::harness::test("refuses_a_bad_period", [] {
      const std::vector<std::string_view> argv{"kiv", "live", "start", "doyle", "--period", "soon"};
      KIV_REQUIRE(!kiv::cli::Cli::parse_arguments(argv));
    });

// Run only when asked: its failure must reach the report and the status.
constexpr kiv::harness::TestCase fails_when_asked =
    kiv::harness::test("fails_when_asked", [] {
      KIV_CHECK_EQ(meaning_of({"kiv", "hook-check"}), std::string("not what it means"));
    }).mark_ignored("fails on purpose");

constexpr std::array registry{fails_when_asked, refuses_a_bad_period};

}  // namespace

extern "C" __attribute__((visibility("default"))) int kiv_plugin_run(int argc, char** argv) {
  return kiv::harness::run(argc, argv, registry);
}
