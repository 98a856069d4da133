// The 48 cases of the kiv grammar, in the order they are written; the
// registry at the end lists them sorted by name.
#include <array>
#include <cstdint>
#include <span>

#include "kiv/cli.h"
#include "kiv/harness.h"
#include "registry.h"
#include "suite.h"

namespace cli_parse {
namespace {

using kiv::harness::require_eq;

// Every case of this suite is an integration test of the parse entry.
template <class Body>
constexpr kiv::harness::TestCase parse_case(kiv::harness::CaseName name, Body body) {
  // Each case is built through this helper, so the integration kind is set in one place. It is
  // constexpr, and the bodies are lambdas without captures, which lets the finished cases be
  // constants and the registry be checked at compile time.
  return kiv::harness::test(name, body).with_kind(kiv::harness::Kind::integration);
}

// --- top-level commands ------------------------------------------------------

constexpr kiv::harness::TestCase parse_setup = parse_case("parse_setup", [] {
  // The pattern of most cases: parse a line, require one alternative, then check its fields. The
  // result stays in a named local because the references taken below reach into it and are read
  // until the end of the body.
  const auto parsed = parse({"kiv", "setup", "testid"});
  // The text ends in "got " so that a description of what was really parsed can follow it.
  const auto& setup = require_variant<kiv::cli::Setup>(command_of(parsed), "expected Setup, got ");
  require_eq(setup.id, "testid");
  // The mode was not typed, so this is the default that the parser fills in. The record holds a
  // plain value, not an absent one.
  require_eq(setup.mode, "listen");
});

constexpr kiv::harness::TestCase parse_setup_with_mode = parse_case("parse_setup_with_mode", [] {
  // The second word must replace the default. "wait" is used because "listen" would pass even if
  // the word were ignored.
  const auto parsed = parse({"kiv", "setup", "testid", "wait"});
  const auto& setup = require_variant<kiv::cli::Setup>(command_of(parsed), "expected Setup, got ");
  require_eq(setup.id, "testid");
  require_eq(setup.mode, "wait");
});

constexpr kiv::harness::TestCase parse_poll_minimal = parse_case("parse_poll_minimal", [] {
  const auto parsed = parse({"kiv", "poll", "myid"});
  const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
  require_eq(poll.id, "myid");
  // poll has the same default mode as setup, but in a record of its own, so it is checked again
  // here.
  require_eq(poll.mode, "listen");
  KIV_REQUIRE(!poll.setup);
  KIV_REQUIRE(!poll.live);
  KIV_REQUIRE(!poll.psyche);
  // The timeout default is already in the record after the parse. The live commands treat --period
  // differently: it stays absent there, and 480 is applied later by effective_period.
  require_eq(poll.timeout, 500);
});

constexpr kiv::harness::TestCase parse_poll_all_flags = parse_case("parse_poll_all_flags", [] {
  // Flags may follow both positional words. Typing "listen" gives the same mode as leaving it out,
  // so what this line adds is that an explicit mode and all three flags fit together.
  const auto parsed = parse({"kiv", "poll", "myid", "listen", "--setup", "--live", "--psyche"});
  const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
  require_eq(poll.id, "myid");
  require_eq(poll.mode, "listen");
  KIV_REQUIRE(poll.setup);
  KIV_REQUIRE(poll.live);
  KIV_REQUIRE(poll.psyche);
  // None of the three flags changes the timeout, which keeps the default that the minimal line
  // gets.
  require_eq(poll.timeout, 500);
});

constexpr kiv::harness::TestCase parse_poll_session_id = parse_case("parse_poll_session_id", [] {
  // The value is a separate word with hyphens inside it. Only a leading hyphen makes a word look
  // like an option, so abc-123-uuid is taken whole.
  const auto parsed = parse({"kiv", "poll", "myid", "--session-id", "abc-123-uuid"});
  const auto& poll = require_variant<kiv::cli::Poll>(command_of(parsed), "expected Poll, got ");
  require_eq(poll.id, "myid");
  // The option may be left out, so the field is optional and the expected text is wrapped in Some.
  require_eq(poll.session_id, Some("abc-123-uuid"));
});

constexpr kiv::harness::TestCase parse_doctor = parse_case("parse_doctor", [] {
  const auto parsed = parse({"kiv", "doctor"});
  const auto& doctor =
      require_variant<kiv::cli::Doctor>(command_of(parsed), "expected Doctor, got ");
  // Without --fix the flag must be false. Together with the next case this shows that the value
  // follows the command line and isn't constant.
  KIV_REQUIRE(!doctor.fix);
});

constexpr kiv::harness::TestCase parse_doctor_fix = parse_case("parse_doctor_fix", [] {
  const auto parsed = parse({"kiv", "doctor", "--fix"});
  const auto& doctor =
      require_variant<kiv::cli::Doctor>(command_of(parsed), "expected Doctor, got ");
  KIV_REQUIRE(doctor.fix);
});

constexpr kiv::harness::TestCase parse_send = parse_case("parse_send", [] {
  // Positional words are assigned by order: the first is the target and the second the sender. The
  // two words differ, so swapping them would fail the checks.
  const auto parsed = parse({"kiv", "send", "target", "from"});
  const auto& send = require_variant<kiv::cli::Send>(command_of(parsed), "expected Send, got ");
  require_eq(send.target, "target");
  require_eq(send.from, Some("from"));
  // The second word belongs to from alone. Nothing is copied into reply_to, which is set by its
  // own option.
  require_eq(send.reply_to, None);
  KIV_REQUIRE(!send.deferred);
});

constexpr kiv::harness::TestCase parse_send_without_from =
    parse_case("parse_send_without_from", [] {
      const auto parsed = parse({"kiv", "send", "target"});
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed), "expected Send, got ");
      require_eq(send.target, "target");
      // One word is enough for send. The missing sender is kept as None and not as an empty
      // string, so code that uses the record can tell the two apart.
      require_eq(send.from, None);
      require_eq(send.reply_to, None);
      KIV_REQUIRE(!send.deferred);
    });

constexpr kiv::harness::TestCase parse_send_with_reply_to =
    parse_case("parse_send_with_reply_to", [] {
      // The word after --reply-to is consumed as its value. If the option were treated as a bare
      // flag, "myid" would become the second positional word and show up in from.
      const auto parsed = parse({"kiv", "send", "target", "--reply-to", "myid"});
      const auto& send = require_variant<kiv::cli::Send>(command_of(parsed),
                                                         "expected Send with --reply-to, got ");
      require_eq(send.target, "target");
      require_eq(send.from, None);
      require_eq(send.reply_to, Some("myid"));
      KIV_REQUIRE(!send.deferred);
    });

constexpr kiv::harness::TestCase parse_send_deferred = parse_case("parse_send_deferred", [] {
  // The flag comes last, after both positional words. Apart from deferred, the expected values are
  // the same as in parse_send.
  const auto parsed = parse({"kiv", "send", "target", "from", "--deferred"});
  const auto& send =
      require_variant<kiv::cli::Send>(command_of(parsed), "expected Send with --deferred, got ");
  require_eq(send.target, "target");
  require_eq(send.from, Some("from"));
  require_eq(send.reply_to, None);
  KIV_REQUIRE(send.deferred);
});

constexpr kiv::harness::TestCase parse_deliver_alias = parse_case("parse_deliver_alias", [] {
  // The alias must lead to the same Send record, so the checks repeat those of parse_send. Code
  // that handles Send then needs no branch for this spelling.
  const auto parsed = parse({"kiv", "deliver", "target", "from"});
  const auto& send = require_variant<kiv::cli::Send>(command_of(parsed),
                                                     "expected Send (via deliver alias), got ");
  require_eq(send.target, "target");
  require_eq(send.from, Some("from"));
  require_eq(send.reply_to, None);
  KIV_REQUIRE(!send.deferred);
});

constexpr kiv::harness::TestCase parse_ring = parse_case("parse_ring", [] {
  // ring takes its words in the same order as send, target first, but fills a different record.
  const auto parsed = parse({"kiv", "ring", "target", "from"});
  const auto& ring = require_variant<kiv::cli::Ring>(command_of(parsed), "expected Ring, got ");
  require_eq(ring.target, "target");
  require_eq(ring.from, Some("from"));
});

constexpr kiv::harness::TestCase parse_ring_without_from =
    parse_case("parse_ring_without_from", [] {
      const auto parsed = parse({"kiv", "ring", "target"});
      const auto& ring = require_variant<kiv::cli::Ring>(command_of(parsed), "expected Ring, got ");
      require_eq(ring.target, "target");
      // As with send, the sender is optional and its absence is kept in the record.
      require_eq(ring.from, None);
    });

constexpr kiv::harness::TestCase parse_ask_alias = parse_case("parse_ask_alias", [] {
  // ask is another name for ring, so the record to expect is Ring, with both words in their usual
  // places.
  const auto parsed = parse({"kiv", "ask", "target", "from"});
  const auto& ring =
      require_variant<kiv::cli::Ring>(command_of(parsed), "expected Ring (via ask alias), got ");
  require_eq(ring.target, "target");
  require_eq(ring.from, Some("from"));
});

constexpr kiv::harness::TestCase parse_reply_deprecated = parse_case("parse_reply_deprecated", [] {
  // The order differs in meaning from send: the first word is the one being answered and the
  // second is the caller's own id. Only the second is optional in the record.
  const auto parsed = parse({"kiv", "reply", "sender", "myid"});
  const auto& reply =
      require_variant<kiv::cli::Reply>(command_of(parsed), "expected Reply (deprecated), got ");
  require_eq(reply.sender, "sender");
  require_eq(reply.my_id, Some("myid"));
});

constexpr kiv::harness::TestCase parse_list = parse_case("parse_list", [] {
  const auto parsed = parse({"kiv", "list"});
  const kiv::cli::Commands& command = command_of(parsed);
  // Comparing whole commands checks the alternative and the four flags at once. Designated
  // initializers have to follow the order in which List declares its members, so reordering them
  // there breaks this line.
  KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::List{
                             .all = false, .offline = false, .here = false, .verbose = false}));
});

constexpr kiv::harness::TestCase parse_stop_id = parse_case("parse_stop_id", [] {
  const auto parsed = parse({"kiv", "stop", "myid"});
  const auto& stop = require_variant<kiv::cli::Stop>(command_of(parsed), "expected Stop, got ");
  // The id is optional in the record because --all can take its place, as the next case shows.
  require_eq(stop.id, Some("myid"));
  KIV_REQUIRE(!stop.all);
});

constexpr kiv::harness::TestCase parse_stop_all = parse_case("parse_stop_all", [] {
  const auto parsed = parse({"kiv", "stop", "--all"});
  const auto& stop = require_variant<kiv::cli::Stop>(command_of(parsed), "expected Stop, got ");
  // With --all no id is required, and the parser doesn't invent one. Code that stops things must
  // look at all before it relies on id.
  require_eq(stop.id, None);
  KIV_REQUIRE(stop.all);
});

constexpr kiv::harness::TestCase parse_cleanup_session = parse_case("parse_cleanup_session", [] {
  const auto parsed = parse({"kiv", "cleanup-session"});
  const auto& cleanup = require_variant<kiv::cli::CleanupSession>(command_of(parsed),
                                                                  "expected CleanupSession, got ");
  // The command is valid without an id, and the absence reaches the record for its user to
  // resolve.
  require_eq(cleanup.session_id, None);
});

constexpr kiv::harness::TestCase parse_cleanup_session_with_id =
    parse_case("parse_cleanup_session_with_id", [] {
      const auto parsed = parse({"kiv", "cleanup-session", "sess123"});
      const auto& cleanup = require_variant<kiv::cli::CleanupSession>(
          command_of(parsed), "expected CleanupSession, got ");
      // A single trailing word fills the optional id. The previous case uses the same command
      // without it, so the pair covers both states of the field.
      require_eq(cleanup.session_id, Some("sess123"));
    });

constexpr kiv::harness::TestCase parse_plx_setup = parse_case("parse_plx_setup", [] {
  const auto parsed = parse({"kiv", "plx-setup"});
  const kiv::cli::Commands& command = command_of(parsed);
  // No fields are read here. Equality with a value-initialized PlxSetup is enough to show that the
  // right alternative was chosen.
  KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::PlxSetup{}));
});

constexpr kiv::harness::TestCase parse_reboot = parse_case("parse_reboot", [] {
  const auto parsed = parse({"kiv", "reboot", "myid"});
  const auto& reboot =
      require_variant<kiv::cli::Reboot>(command_of(parsed), "expected Reboot, got ");
  // The id comes back wrapped in Some because reboot may also be typed without one.
  require_eq(reboot.id, Some("myid"));
});

constexpr kiv::harness::TestCase parse_reboot_without_id =
    parse_case("parse_reboot_without_id", [] {
      const auto parsed = parse({"kiv", "reboot"});
      const auto& reboot =
          require_variant<kiv::cli::Reboot>(command_of(parsed), "expected Reboot, got ");
      // A bare reboot parses, so code that handles it must deal with a missing id and can't count
      // on the parser to refuse it.
      require_eq(reboot.id, None);
    });

constexpr kiv::harness::TestCase parse_stash = parse_case("parse_stash", [] {
  const auto parsed = parse({"kiv", "stash", "myid"});
  const auto& stash = require_variant<kiv::cli::Stash>(command_of(parsed), "expected Stash, got ");
  require_eq(stash.id, "myid");
  // Only the id is required. The second word is optional and absent here.
  require_eq(stash.has_psyche, None);
});

constexpr kiv::harness::TestCase parse_stash_with_psyche =
    parse_case("parse_stash_with_psyche", [] {
      const auto parsed = parse({"kiv", "stash", "myid", "has_psyche"});
      const auto& stash =
          require_variant<kiv::cli::Stash>(command_of(parsed), "expected Stash, got ");
      require_eq(stash.id, "myid");
      // The second word is kept as the text that was typed and not turned into a boolean, so the
      // expected value is the string "has_psyche".
      require_eq(stash.has_psyche, Some("has_psyche"));
    });

constexpr kiv::harness::TestCase parse_session_resume = parse_case("parse_session_resume", [] {
  const auto parsed = parse({"kiv", "session-resume"});
  const kiv::cli::Commands& command = command_of(parsed);
  // Like plx-setup, this command is checked by equality alone because the line carries no values.
  KIV_REQUIRE(command == kiv::cli::Commands(kiv::cli::SessionResume{}));
});

// --- live commands -----------------------------------------------------------

constexpr kiv::harness::TestCase parse_live_start = parse_case("parse_live_start", [] {
  const auto parsed = parse({"kiv", "live", "start", "waffle"});
  // Live commands lie one level deeper: Commands holds a Live, and its command member holds the
  // alternative. That is why these cases use require_live where the top-level ones use
  // require_variant.
  const auto& start =
      require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
  require_eq(start.id, "waffle");
  // The record keeps the period absent and doesn't store 480, so its users can still tell a
  // default from a typed value.
  require_eq(start.period, None);
  KIV_REQUIRE(!start.pulse_psyche);
});

constexpr kiv::harness::TestCase parse_live_start_period =
    parse_case("parse_live_start_period", [] {
      const auto parsed = parse({"kiv", "live", "start", "waffle", "--period", "600"});
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      require_eq(start.id, "waffle");
      // The word "600" has become a number by this point, still wrapped in Some because the option
      // may be absent.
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
    parse_case("live_start_period_60_threads_through", [] {
      const auto parsed = parse({"kiv", "live", "start", "doyle", "--period", "60"});
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      require_eq(start.id, "doyle");
      // 60 lies below the default of 480, so a parser that raised short periods to the default
      // would be caught here, while the 600 of the case above would slip through.
      require_eq(start.period, Some(60));
      KIV_REQUIRE(!start.pulse_psyche);
    });

constexpr kiv::harness::TestCase live_start_pulse_psyche_default_false =
    parse_case("live_start_pulse_psyche_default_false", [] {
      const auto parsed = parse({"kiv", "live", "start", "doyle"});
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      // An explicit fail call is used so that a failure states the rule being broken and not just
      // the expression.
      if (start.pulse_psyche) kiv::harness::fail("bare start must default pulse_psyche=false");
    });

constexpr kiv::harness::TestCase live_start_pulse_psyche_flag_parses =
    parse_case("live_start_pulse_psyche_flag_parses", [] {
      const auto parsed = parse({"kiv", "live", "start", "doyle", "--pulse-psyche"});
      const auto& start =
          require_live<kiv::cli::live::Start>(command_of(parsed), "expected Live Start, got ");
      // The counterpart of the default check above. The same id is used, so the added flag is the
      // only difference between the two lines.
      if (!start.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true");
    });

constexpr kiv::harness::TestCase live_revive_pulse_psyche_flag_parses =
    parse_case("live_revive_pulse_psyche_flag_parses", [] {
      // revive fills its own record and has its own copy of the flag, so the start cases say
      // nothing about it.
      const auto parsed = parse({"kiv", "live", "revive", "doyle", "--pulse-psyche"});
      const auto& revive =
          require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
      if (!revive.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true on revive");
    });

constexpr kiv::harness::TestCase live_fork_pulse_psyche_flag_parses =
    parse_case("live_fork_pulse_psyche_flag_parses", [] {
      // fork needs two words before the flag. With "src" alone the line would be rejected for a
      // missing argument and the flag would never be checked.
      const auto parsed = parse({"kiv", "live", "fork", "src", "new", "--pulse-psyche"});
      const auto& fork =
          require_live<kiv::cli::live::Fork>(command_of(parsed), "expected Live Fork, got ");
      if (!fork.pulse_psyche) kiv::harness::fail("--pulse-psyche must parse to true on fork");
    });

constexpr kiv::harness::TestCase parse_live_stop = parse_case("parse_live_stop", [] {
  const auto parsed = parse({"kiv", "live", "stop", "myid"});
  // This is live::Stop, a different type from the top-level Stop, although both have an optional
  // id and an all flag.
  const auto& stop =
      require_live<kiv::cli::live::Stop>(command_of(parsed), "expected Live Stop, got ");
  require_eq(stop.id, Some("myid"));
  KIV_REQUIRE(!stop.all);
});

constexpr kiv::harness::TestCase parse_live_stop_all = parse_case("parse_live_stop_all", [] {
  const auto parsed = parse({"kiv", "live", "stop", "--all"});
  const auto& stop =
      require_live<kiv::cli::live::Stop>(command_of(parsed), "expected Live Stop, got ");
  // Same rule as for the top-level command: --all stands in for the id, which stays absent.
  require_eq(stop.id, None);
  KIV_REQUIRE(stop.all);
});

// The four flags are part of the expected shape, not separate checks.
constexpr kiv::harness::TestCase parse_live_list = parse_case("parse_live_list", [] {
  const auto parsed = parse({"kiv", "live", "list"});
  const kiv::cli::Commands& command = command_of(parsed);
  // get_if gives null when the command isn't a Live. The null test must come first in the
  // condition below, because the second half dereferences the pointer.
  const auto* live = std::get_if<kiv::cli::Live>(&command);
  if (live == nullptr ||
      live->command != kiv::cli::LiveCommands(kiv::cli::live::List{
                           .all = false, .offline = false, .here = false, .verbose = false})) {
    // One message serves both ways to fail, a command that isn't live and a live command of
    // another shape or with a flag set. Printing the whole command shows which it was.
    kiv::harness::fail("expected Live List, got " + kiv::cli::diagnostic(command));
  }
});

constexpr kiv::harness::TestCase parse_live_commune = parse_case("parse_live_commune", [] {
  const auto parsed = parse({"kiv", "live", "commune", "selfid"});
  const auto& commune =
      require_live<kiv::cli::live::Commune>(command_of(parsed), "expected Live Commune, got ");
  // The id is optional for commune, so the typed word arrives wrapped in Some.
  require_eq(commune.self_id, Some("selfid"));
});

constexpr kiv::harness::TestCase parse_live_commune_no_id =
    parse_case("parse_live_commune_no_id", [] {
      const auto parsed = parse({"kiv", "live", "commune"});
      const auto& commune =
          require_live<kiv::cli::live::Commune>(command_of(parsed), "expected Live Commune, got ");
      // A commune without an id is accepted, and the code that uses the record has to work out
      // whose it is.
      require_eq(commune.self_id, None);
    });

constexpr kiv::harness::TestCase parse_live_amend_signoff =
    parse_case("parse_live_amend_signoff", [] {
      // The first word after the subcommand is the id and the remaining words form the message. No
      // quotes are needed around a message of several words.
      const auto parsed = parse({"kiv", "live", "amend-signoff", "doyle", "extra", "work", "done"});
      const auto& amend = require_live<kiv::cli::live::AmendSignoff>(
          command_of(parsed), "expected Live AmendSignoff, got ");
      require_eq(amend.self_id, "doyle");
      // The words stay separate and in typed order: three words give three elements. Joining them
      // is left to the code that uses the record.
      require_eq(amend.message, std::vector<std::string>{"extra", "work", "done"});
    });

constexpr kiv::harness::TestCase parse_live_pulse_wait = parse_case("parse_live_pulse_wait", [] {
  const auto parsed = parse({"kiv", "live", "pulse-wait", "120"});
  const auto& wait =
      require_live<kiv::cli::live::PulseWait>(command_of(parsed), "expected Live PulseWait, got ");
  // The seconds are a required positional number, so the field is a plain value, compared with 120
  // directly and without Some.
  require_eq(wait.seconds, 120);
});

constexpr kiv::harness::TestCase parse_live_list_psyches =
    parse_case("parse_live_list_psyches", [] {
      const auto parsed = parse({"kiv", "live", "list-psyches"});
      // The returned record isn't read, since this line sets nothing in it. The requirement that
      // the command is ListPsyches is the whole check.
      require_live<kiv::cli::live::ListPsyches>(command_of(parsed),
                                                "expected Live ListPsyches, got ");
    });

constexpr kiv::harness::TestCase parse_live_psyche_download =
    parse_case("parse_live_psyche_download", [] {
      const auto parsed = parse({"kiv", "live", "psyche-download", "selfid"});
      const auto& download = require_live<kiv::cli::live::PsycheDownload>(
          command_of(parsed), "expected Live PsycheDownload, got ");
      // The id is stored as an optional value, in the same way as for commune.
      require_eq(download.self_id, Some("selfid"));
    });

constexpr kiv::harness::TestCase parse_live_clear_psyche =
    parse_case("parse_live_clear_psyche", [] {
      const auto parsed = parse({"kiv", "live", "clear-psyche", "selfid"});
      const auto& clear = require_live<kiv::cli::live::ClearPsyche>(
          command_of(parsed), "expected Live ClearPsyche, got ");
      // clear-psyche takes the same single word as psyche-download, so the type required above is
      // what tells the two commands apart.
      require_eq(clear.self_id, Some("selfid"));
    });

constexpr kiv::harness::TestCase parse_live_revive = parse_case("parse_live_revive", [] {
  const auto parsed = parse({"kiv", "live", "revive", "myid"});
  const auto& revive =
      require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
  require_eq(revive.id, "myid");
  // revive follows start: no default is written into the record and the flag begins as false.
  require_eq(revive.period, None);
  KIV_REQUIRE(!revive.pulse_psyche);
});

constexpr kiv::harness::TestCase parse_live_revive_period =
    parse_case("parse_live_revive_period", [] {
      const auto parsed = parse({"kiv", "live", "revive", "myid", "--period", "300"});
      const auto& revive =
          require_live<kiv::cli::live::Revive>(command_of(parsed), "expected Live Revive, got ");
      require_eq(revive.id, "myid");
      // The typed number must arrive unchanged. 300 differs from 480, so replacing it with the
      // default would be noticed.
      require_eq(revive.period, Some(300));
      KIV_REQUIRE(!revive.pulse_psyche);
    });

// --- a command the grammar does not know ----------------------------------------

constexpr kiv::harness::TestCase reject_unknown_subcommand =
    parse_case("reject_unknown_subcommand", [] {
      const auto parsed = parse({"kiv", "foobar"});
      // Only the fact of failure matters here, so no command is taken from the result, which holds
      // none when the parse is refused.
      if (parsed) kiv::harness::fail("unknown subcommand 'foobar' should fail to parse");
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

}  // namespace

// The only way out of this file for the cases. The span refers to an array with static storage, so
// it stays valid for the whole run and callers needn't copy it.
std::span<const kiv::harness::TestCase> registry() {
  return kRegistry;
}

}  // namespace cli_parse
