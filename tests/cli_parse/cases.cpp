// The cases of the kiv grammar, in the order they are written; the
// registry at the end lists them sorted by name. A case that parses a line
// takes it from the table of kiv command lines, by the case's name
// (kiv_command_lines.h), and checks the record it parses to.
#include <array>
#include <cstdint>
#include <span>

#include "kiv/argparse/parse_error.h"
#include "kiv/cli.h"
#include "kiv/harness.h"
#include "kiv_command_lines.h"
#include "registry.h"
#include "suite.h"

namespace cli_parse {
namespace {

using kiv::harness::require_eq;

// --- top-level commands ------------------------------------------------------

constexpr kiv::harness::TestCase parse_setup = parse_case("parse_setup", [](const Parsed& parsed) {
  const auto& setup = require_variant<kiv::cli::Setup>(command_of(parsed), "expected Setup, got ");
  require_eq(setup.id, "testid");
  require_eq(setup.mode, "listen");
});

constexpr kiv::harness::TestCase parse_setup_with_mode =
    parse_case("parse_setup_with_mode", [](const Parsed& parsed) {
      const auto& setup =
          require_variant<kiv::cli::Setup>(command_of(parsed), "expected Setup, got ");
      require_eq(setup.id, "testid");
      require_eq(setup.mode, "wait");
    });

constexpr kiv::harness::TestCase parse_poll_minimal =
    parse_case("parse_poll_minimal", [](const Parsed& parsed) {
      const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
      require_eq(poll.id, "myid");
      require_eq(poll.mode, "listen");
      KIV_REQUIRE(!poll.setup);
      KIV_REQUIRE(!poll.live);
      KIV_REQUIRE(!poll.psyche);
      require_eq(poll.timeout, 500);
    });

constexpr kiv::harness::TestCase parse_poll_all_flags =
    parse_case("parse_poll_all_flags", [](const Parsed& parsed) {
      const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
      require_eq(poll.id, "myid");
      require_eq(poll.mode, "listen");
      KIV_REQUIRE(poll.setup);
      KIV_REQUIRE(poll.live);
      KIV_REQUIRE(poll.psyche);
      require_eq(poll.timeout, 500);
    });

constexpr kiv::harness::TestCase parse_poll_session_id =
    parse_case("parse_poll_session_id", [](const Parsed& parsed) {
      const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
      require_eq(poll.id, "myid");
      require_eq(poll.session_id, Some("abc-123-uuid"));
    });

constexpr kiv::harness::TestCase parse_doctor =
    parse_case("parse_doctor", [](const Parsed& parsed) {
      const auto& doctor =
          require_variant<kiv::cli::Doctor>(command_of(parsed), "expected Doctor, got ");
      KIV_REQUIRE(!doctor.fix);
    });

constexpr kiv::harness::TestCase parse_doctor_fix =
    parse_case("parse_doctor_fix", [](const Parsed& parsed) {
      const auto& doctor =
          require_variant<kiv::cli::Doctor>(command_of(parsed), "expected Doctor, got ");
      KIV_REQUIRE(doctor.fix);
    });

constexpr kiv::harness::TestCase parse_send = parse_case("parse_send", [](const Parsed& parsed) {
  const auto& send = require_variant<kiv::cli::Send>(command_of(parsed), "expected Send, got ");
  require_eq(send.target, "target");
  require_eq(send.from, Some("from"));
  require_eq(send.reply_to, None);
  KIV_REQUIRE(!send.deferred);
});

constexpr kiv::harness::TestCase parse_send_without_from =
    parse_case("parse_send_without_from", [](const Parsed& parsed) {
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed), "expected Send, got ");
      require_eq(send.target, "target");
      require_eq(send.from, None);
      require_eq(send.reply_to, None);
      KIV_REQUIRE(!send.deferred);
    });

constexpr kiv::harness::TestCase parse_send_with_reply_to =
    parse_case("parse_send_with_reply_to", [](const Parsed& parsed) {
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed),
                                                         "expected Send with --reply-to, got ");
      require_eq(send.target, "target");
      require_eq(send.from, None);
      require_eq(send.reply_to, Some("myid"));
      KIV_REQUIRE(!send.deferred);
    });

constexpr kiv::harness::TestCase parse_send_deferred =
    parse_case("parse_send_deferred", [](const Parsed& parsed) {
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed),
                                                         "expected Send with --deferred, got ");
      require_eq(send.target, "target");
      require_eq(send.from, Some("from"));
      require_eq(send.reply_to, None);
      KIV_REQUIRE(send.deferred);
    });

constexpr kiv::harness::TestCase parse_deliver_alias =
    parse_case("parse_deliver_alias", [](const Parsed& parsed) {
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed),
                                                         "expected Send (via deliver alias), got ");
      require_eq(send.target, "target");
      require_eq(send.from, Some("from"));
      require_eq(send.reply_to, None);
      KIV_REQUIRE(!send.deferred);
    });

constexpr kiv::harness::TestCase parse_ring = parse_case("parse_ring", [](const Parsed& parsed) {
  const auto& ring = require_variant<kiv::cli::Ring>(command_of(parsed), "expected Ring, got ");
  require_eq(ring.target, "target");
  require_eq(ring.from, Some("from"));
});

constexpr kiv::harness::TestCase parse_ring_without_from =
    parse_case("parse_ring_without_from", [](const Parsed& parsed) {
      const auto& ring = require_variant<kiv::cli::Ring>(command_of(parsed), "expected Ring, got ");
      require_eq(ring.target, "target");
      require_eq(ring.from, None);
    });

constexpr kiv::harness::TestCase parse_ask_alias =
    parse_case("parse_ask_alias", [](const Parsed& parsed) {
      const auto& ring = require_variant<kiv::cli::Ring>(command_of(parsed),
                                                         "expected Ring (via ask alias), got ");
      require_eq(ring.target, "target");
      require_eq(ring.from, Some("from"));
    });

constexpr kiv::harness::TestCase parse_reply_deprecated =
    parse_case("parse_reply_deprecated", [](const Parsed& parsed) {
      const auto& reply =
          require_variant<kiv::cli::Reply>(command_of(parsed), "expected Reply (deprecated), got ");
      require_eq(reply.sender, "sender");
      require_eq(reply.my_id, Some("myid"));
    });

constexpr kiv::harness::TestCase parse_list = parse_case("parse_list", [](const Parsed& parsed) {
  const kiv::cli::Commands& command = command_of(parsed);
  KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::List{
                             .all = false, .offline = false, .here = false, .verbose = false}));
});

constexpr kiv::harness::TestCase parse_stop_id =
    parse_case("parse_stop_id", [](const Parsed& parsed) {
      const auto& stop = require_variant<kiv::cli::Stop>(command_of(parsed), "expected Stop, got ");
      require_eq(stop.id, Some("myid"));
      KIV_REQUIRE(!stop.all);
    });

constexpr kiv::harness::TestCase parse_stop_all =
    parse_case("parse_stop_all", [](const Parsed& parsed) {
      const auto& stop = require_variant<kiv::cli::Stop>(command_of(parsed), "expected Stop, got ");
      require_eq(stop.id, None);
      KIV_REQUIRE(stop.all);
    });

constexpr kiv::harness::TestCase parse_cleanup_session =
    parse_case("parse_cleanup_session", [](const Parsed& parsed) {
      const auto& cleanup = require_variant<kiv::cli::CleanupSession>(
          command_of(parsed), "expected CleanupSession, got ");
      require_eq(cleanup.session_id, None);
    });

constexpr kiv::harness::TestCase parse_cleanup_session_with_id =
    parse_case("parse_cleanup_session_with_id", [](const Parsed& parsed) {
      const auto& cleanup = require_variant<kiv::cli::CleanupSession>(
          command_of(parsed), "expected CleanupSession, got ");
      require_eq(cleanup.session_id, Some("sess123"));
    });

constexpr kiv::harness::TestCase parse_plx_setup =
    parse_case("parse_plx_setup", [](const Parsed& parsed) {
      const kiv::cli::Commands& command = command_of(parsed);
      KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::PlxSetup{}));
    });

constexpr kiv::harness::TestCase parse_reboot =
    parse_case("parse_reboot", [](const Parsed& parsed) {
      const auto& reboot =
          require_variant<kiv::cli::Reboot>(command_of(parsed), "expected Reboot, got ");
      require_eq(reboot.id, Some("myid"));
    });

constexpr kiv::harness::TestCase parse_reboot_without_id =
    parse_case("parse_reboot_without_id", [](const Parsed& parsed) {
      const auto& reboot =
          require_variant<kiv::cli::Reboot>(command_of(parsed), "expected Reboot, got ");
      require_eq(reboot.id, None);
    });

constexpr kiv::harness::TestCase parse_stash = parse_case("parse_stash", [](const Parsed& parsed) {
  const auto& stash = require_variant<kiv::cli::Stash>(command_of(parsed), "expected Stash, got ");
  require_eq(stash.id, "myid");
  require_eq(stash.has_psyche, None);
});

constexpr kiv::harness::TestCase parse_stash_with_psyche =
    parse_case("parse_stash_with_psyche", [](const Parsed& parsed) {
      const auto& stash =
          require_variant<kiv::cli::Stash>(command_of(parsed), "expected Stash, got ");
      require_eq(stash.id, "myid");
      require_eq(stash.has_psyche, Some("has_psyche"));
    });

constexpr kiv::harness::TestCase parse_session_resume =
    parse_case("parse_session_resume", [](const Parsed& parsed) {
      const kiv::cli::Commands& command = command_of(parsed);
      KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::SessionResume{}));
    });

// --- live commands -----------------------------------------------------------

constexpr kiv::harness::TestCase parse_live_start =
    parse_case("parse_live_start", [](const Parsed& parsed) {
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      require_eq(start.id, "waffle");
      require_eq(start.period, None);
      KIV_REQUIRE(!start.pulse_psyche);
    });

constexpr kiv::harness::TestCase parse_live_start_period =
    parse_case("parse_live_start_period", [](const Parsed& parsed) {
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      require_eq(start.id, "waffle");
      require_eq(start.period, Some(600));
      KIV_REQUIRE(!start.pulse_psyche);
    });

constexpr kiv::harness::TestCase live_start_default_period_is_480 =
    parse_case("live_start_default_period_is_480", [] {
      // No command line is parsed in this case. An empty optional stands for what the parser
      // stores when --period is left out, and the helper is called on it directly.
      const std::optional<std::uint64_t> absent;
      require_eq(kiv::cli::effective_period(absent), 480);
    });

// An explicit period reaches the record unchanged, neither dropped nor
// replaced by the 480 that users apply to an absent one.
constexpr kiv::harness::TestCase live_start_period_60_threads_through =
    parse_case("live_start_period_60_threads_through", [](const Parsed& parsed) {
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      require_eq(start.id, "doyle");
      require_eq(start.period, Some(60));
      KIV_REQUIRE(!start.pulse_psyche);
    });

constexpr kiv::harness::TestCase live_start_pulse_psyche_default_false =
    parse_case("live_start_pulse_psyche_default_false", [](const Parsed& parsed) {
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      if (start.pulse_psyche) kiv::harness::fail("bare start must default pulse_psyche=false");
    });

constexpr kiv::harness::TestCase live_start_pulse_psyche_flag_parses =
    parse_case("live_start_pulse_psyche_flag_parses", [](const Parsed& parsed) {
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      if (!start.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true");
    });

constexpr kiv::harness::TestCase live_revive_pulse_psyche_flag_parses =
    parse_case("live_revive_pulse_psyche_flag_parses", [](const Parsed& parsed) {
      const auto& revive =
          require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
      if (!revive.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true on revive");
    });

constexpr kiv::harness::TestCase live_fork_pulse_psyche_flag_parses =
    parse_case("live_fork_pulse_psyche_flag_parses", [](const Parsed& parsed) {
      const auto& fork =
          require_live<kiv::cli::live::Fork>(command_of(parsed), "expected Live Fork, got ");
      if (!fork.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true on fork");
    });

constexpr kiv::harness::TestCase parse_live_stop =
    parse_case("parse_live_stop", [](const Parsed& parsed) {
      const auto& stop =
          require_live<kiv::cli::live::Stop>(command_of(parsed), "expected Live Stop, got ");
      require_eq(stop.id, Some("myid"));
      KIV_REQUIRE(!stop.all);
    });

constexpr kiv::harness::TestCase parse_live_stop_all =
    parse_case("parse_live_stop_all", [](const Parsed& parsed) {
      const auto& stop =
          require_live<kiv::cli::live::Stop>(command_of(parsed), "expected Live Stop, got ");
      require_eq(stop.id, None);
      KIV_REQUIRE(stop.all);
    });

// The four flags are part of the expected shape, not separate checks.
constexpr kiv::harness::TestCase parse_live_list =
    parse_case("parse_live_list", [](const Parsed& parsed) {
      const kiv::cli::Commands& command = command_of(parsed);
      const auto* live = std::get_if<kiv::cli::Live>(&command);
      if (live == nullptr ||
          live->command != kiv::cli::LiveCommands(kiv::cli::live::List{
                               .all = false, .offline = false, .here = false, .verbose = false})) {
        kiv::harness::fail("expected Live List, got " + kiv::cli::diagnostic(command));
      }
    });

constexpr kiv::harness::TestCase parse_live_commune =
    parse_case("parse_live_commune", [](const Parsed& parsed) {
      const auto& commune =
          require_live<kiv::cli::live::Commune>(command_of(parsed), "expected Live Commune, got ");
      require_eq(commune.self_id, Some("selfid"));
    });

constexpr kiv::harness::TestCase parse_live_commune_no_id =
    parse_case("parse_live_commune_no_id", [](const Parsed& parsed) {
      const auto& commune =
          require_live<kiv::cli::live::Commune>(command_of(parsed), "expected Live Commune, got ");
      require_eq(commune.self_id, None);
    });

constexpr kiv::harness::TestCase parse_live_amend_signoff =
    parse_case("parse_live_amend_signoff", [](const Parsed& parsed) {
      const auto& amend = require_live<kiv::cli::live::AmendSignoff>(
          command_of(parsed), "expected Live AmendSignoff, got ");
      require_eq(amend.self_id, "doyle");
      require_eq(amend.message, std::vector<std::string>{"extra", "work", "done"});
    });

constexpr kiv::harness::TestCase parse_live_pulse_wait =
    parse_case("parse_live_pulse_wait", [](const Parsed& parsed) {
      const auto& wait = require_live<kiv::cli::live::PulseWait>(command_of(parsed),
                                                                 "expected Live PulseWait, got ");
      require_eq(wait.seconds, 120);
    });

constexpr kiv::harness::TestCase parse_live_list_psyches =
    parse_case("parse_live_list_psyches", [](const Parsed& parsed) {
      require_live<kiv::cli::live::ListPsyches>(command_of(parsed),
                                                "expected Live ListPsyches, got ");
    });

constexpr kiv::harness::TestCase parse_live_psyche_download =
    parse_case("parse_live_psyche_download", [](const Parsed& parsed) {
      const auto& download = require_live<kiv::cli::live::PsycheDownload>(
          command_of(parsed), "expected Live PsycheDownload, got ");
      require_eq(download.self_id, Some("selfid"));
    });

constexpr kiv::harness::TestCase parse_live_clear_psyche =
    parse_case("parse_live_clear_psyche", [](const Parsed& parsed) {
      const auto& clear = require_live<kiv::cli::live::ClearPsyche>(
          command_of(parsed), "expected Live ClearPsyche, got ");
      require_eq(clear.self_id, Some("selfid"));
    });

constexpr kiv::harness::TestCase parse_live_revive =
    parse_case("parse_live_revive", [](const Parsed& parsed) {
      const auto& revive =
          require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
      require_eq(revive.id, "myid");
      require_eq(revive.period, None);
      KIV_REQUIRE(!revive.pulse_psyche);
    });

constexpr kiv::harness::TestCase parse_live_revive_period =
    parse_case("parse_live_revive_period", [](const Parsed& parsed) {
      const auto& revive =
          require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
      require_eq(revive.id, "myid");
      require_eq(revive.period, Some(300));
      KIV_REQUIRE(!revive.pulse_psyche);
    });

// --- a command the grammar does not know ----------------------------------------

// Fails with the kind its row names, not with any error.
constexpr kiv::harness::TestCase reject_unknown_subcommand = parse_case(
    "reject_unknown_subcommand", [](const Parsed& parsed, const command_lines::CommandLine& line) {
      if (parsed) kiv::harness::fail("unknown subcommand 'foobar' should fail to parse");
      require_eq(kiv::argparse::kind_name(parsed.error().kind()),
                 kiv::argparse::kind_name(line.error_kind));
    });

// Sorted by name, byte by byte: the run order and the listing order.
constexpr std::array kRegistry{
    live_fork_pulse_psyche_flag_parses,
    live_revive_pulse_psyche_flag_parses,
    live_start_default_period_is_480,
    live_start_period_60_threads_through,
    live_start_pulse_psyche_default_false,
    live_start_pulse_psyche_flag_parses,
    parse_ask_alias,
    parse_cleanup_session,
    parse_cleanup_session_with_id,
    parse_deliver_alias,
    parse_doctor,
    parse_doctor_fix,
    parse_list,
    parse_live_amend_signoff,
    parse_live_clear_psyche,
    parse_live_commune,
    parse_live_commune_no_id,
    parse_live_list,
    parse_live_list_psyches,
    parse_live_psyche_download,
    parse_live_pulse_wait,
    parse_live_revive,
    parse_live_revive_period,
    parse_live_start,
    parse_live_start_period,
    parse_live_stop,
    parse_live_stop_all,
    parse_plx_setup,
    parse_poll_all_flags,
    parse_poll_minimal,
    parse_poll_session_id,
    parse_reboot,
    parse_reboot_without_id,
    parse_reply_deprecated,
    parse_ring,
    parse_ring_without_from,
    parse_send,
    parse_send_deferred,
    parse_send_with_reply_to,
    parse_send_without_from,
    parse_session_resume,
    parse_setup,
    parse_setup_with_mode,
    parse_stash,
    parse_stash_with_psyche,
    parse_stop_all,
    parse_stop_id,
    reject_unknown_subcommand,
};
// Defining a case doesn't make it run; it must also be listed in kRegistry. The array takes its
// size from the list, so dropping an entry by accident stops the build, and adding a case means
// raising this number.
static_assert(kRegistry.size() == 48);
// Names are compared by byte, which can surprise. parse_doctor precedes parse_doctor_fix because a
// prefix sorts first, and parse_send_with_reply_to precedes parse_send_without_from because '_' is
// 0x5F and 'o' is 0x6F. A repeated name fails here as well.
static_assert(kiv::harness::is_sorted_and_unique(kRegistry), "the registry must be sorted by name");

// A row of the table that names a case is that case's line.
constexpr bool every_named_line_has_its_case() {
  for (const command_lines::CommandLine& line : command_lines::kCommandLines) {
    if (line.case_name.empty()) continue;
    bool found = false;
    for (const kiv::harness::TestCase& test_case : kRegistry) {
      found = found || (test_case.name == line.case_name && test_case.row == &line);
    }
    if (!found) return false;
  }
  return true;
}
static_assert(every_named_line_has_its_case(), "a row of the table names a case that is not here");

}  // namespace

// The only way out of this file for the cases. The span refers to an array with static storage, so
// it stays valid for the whole run and callers needn't copy it.
std::span<const kiv::harness::TestCase> registry() {
  return kRegistry;
}

}  // namespace cli_parse
