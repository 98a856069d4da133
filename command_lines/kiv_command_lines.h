// The kiv command lines that the tests, the benchmarks and the fuzzer share,
// each with what the parse entry makes of it: a record, shown as its
// diagnostic text, or an error of a given kind. To add a command line, add
// its row here; everything below follows from this table:
//
//   tests/cli         every accepted line parses to the record its text names
//                     and survives being rendered back into a command line;
//                     every rejected line fails with its kind
//   tests/cli_parse   a row with a name is the line of the cli_parse case of
//                     that name, which checks the record field by field
//   bench             the lines of the cli_parse cases are the parse benchmark
//   fuzz              every row is a seed of the fuzzer, written at build time
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <initializer_list>
#include <span>
#include <string_view>

#include "kiv/argparse/parse_error.h"

namespace command_lines {

using namespace std::string_view_literals;

// The words of one command line, the program's name first, held in the row
// itself so that the table is a constant.
class Argv {
 public:
  // Upper bound for one row, with room to spare: the longest line of the table, the poll with
  // every option and its mode, has 16 words. Each row carries an array of this length whatever it
  // uses, so raising the bound enlarges the whole table. A row that needs more words fails to
  // compile at the check in the constructor, and raising this constant is all that is needed then.
  static constexpr std::size_t kMaxWords = 20;

  // Not explicit, because the rows of the table write their words as a nested braced list, which
  // is an implicit conversion to Argv. The words have to be copied into the object: the array
  // behind an initializer_list lives only as long as the expression that made it, so a stored span
  // of it would dangle. Only the views are copied, not their characters, so an Argv built from
  // anything but literals must not outlive the text it was given.
  constexpr Argv(std::initializer_list<std::string_view> words) : size_(words.size()) {
    // This has to come before the copy, which trusts the array to be large enough. In a constant
    // such as kCommandLines, reaching a throw makes the initializer non-constant, so a row of 21
    // words stops the build. An Argv made at run time throws a const char* instead, which a
    // handler for std::exception does not catch. That size_ already holds the excessive count does
    // no harm, since the object never comes into being.
    if (words.size() > kMaxWords) throw "a command line of the table has too many words";
    // Fills the front of the array and leaves the rest as empty views. For the row {"kiv",
    // "setup", ""} elements 0 to 2 are written and 3 to 19 stay empty, so the third word, which is
    // a real but empty argument, looks just like the unused ones behind it. Only size_ tells them
    // apart, and no code may look for an empty view to find the end.
    std::copy(words.begin(), words.end(), words_.begin());
  }

  // The words in use, without the empty tail. The span points into this object, not into a copy,
  // so it is valid only while this Argv lives and must not be taken from a temporary. For a row of
  // kCommandLines that is the whole run of the program. The benchmark's constant kCaseVectors
  // depends on this: it stores these spans, and a constexpr variable may hold pointers only to
  // objects of static storage, so it must reach the rows themselves and not copies of them.
  constexpr std::span<const std::string_view> words() const { return {words_.data(), size_}; }
  // Implicit on purpose, so that a row's argv can be handed as it is to a function that takes a
  // span of words. The result is the same view that words() gives and has the same limit on its
  // lifetime, which is easier to miss here because no call shows in the source.
  constexpr operator std::span<const std::string_view>() const {  // NOLINT
    return words();
  }
  // With end(), this lets a range-based for loop or a standard algorithm walk the words in command
  // line order, starting with the program's name. Both are plain pointers into words_, so they end
  // with the object, and a copy of an Argv has pointers of its own.
  constexpr const std::string_view* begin() const { return words_.data(); }
  // Counts from size_ and not from the end of the array. For {"kiv", "list"} the range is 2 words
  // long; with the array's own end a loop would go on through 18 empty views, and a parser fed
  // with them would see 18 empty arguments that nobody wrote.
  constexpr const std::string_view* end() const { return words_.data() + size_; }
  // The number of words given, with the program's name among them: 1 for the bare {"kiv"}, 3 for
  // {"kiv", "setup", ""}. It is not the capacity, which is kMaxWords for every Argv.
  constexpr std::size_t size() const { return size_; }

 private:
  // Views only: the characters belong to whoever supplied them, which for the table are string
  // literals that last as long as the program. A word may contain any byte. The ring row with
  // "a\0b"sv needs its sv suffix for that, because a plain literal would be measured up to its
  // first zero byte and arrive as "a", whereas the suffix keeps all 3 characters.
  std::array<std::string_view, kMaxWords> words_{};
  // How many elements at the front of words_ are in use, at most kMaxWords. The constructor
  // establishes this and no member function changes it, so the accessors add it to the data
  // pointer without checking again.
  std::size_t size_;
};

// The name of a cli_parse case; only a string literal converts to it.
struct CaseName {
  // Views the literal's own characters, which have static storage, so it stays valid after the
  // CaseName itself is gone. The constructors of CommandLine rely on that: they take a CaseName by
  // value, copy this view into case_name and let the parameter go.
  std::string_view text;

  // N is deduced from the array and includes the terminating zero, which is why the view gets N -
  // 1 characters: "parse_send" is an array of 11 and gives a text of 10. Without the subtraction
  // the name would end in a zero byte and would compare unequal to the same name passed to
  // line_of_case as an ordinary string_view. Being consteval, the conversion runs during
  // compilation or not at all, so a name put together at run time is refused.
  template <std::size_t N>
  consteval CaseName(const char (&literal)[N])  // NOLINT(google-explicit-constructor)
      : text(literal, N - 1) {}
};

using Kind = kiv::argparse::ParseErrorKind;

// One row, which is one of two things: an accepted line with the text of its record, or a rejected
// line with the kind of its error. The flag accepted says which, and the field of the other half
// keeps its default, an empty record or a zero error_kind. Neither default is a result to compare
// with, so read accepted first. The four constructors are the four forms a row can take, with or
// without a name and accepted or rejected, and they keep a row from being given both halves or
// neither.
struct CommandLine {
  // The cli_parse case that parses this line; empty for most rows.
  std::string_view case_name;
  // The line exactly as the parser receives it, one element per word after any shell quoting, so
  // "all done" is a single word. The first word is the program's name and is not an argument: the
  // rows that start with "kiv" and with "/usr/bin/kiv" and then say setup testid expect the same
  // record. Argv has no default constructor, so each constructor of the row has to supply it.
  Argv argv;
  // An accepted line's record, as kiv::cli::diagnostic shows it.
  std::string_view record;
  // A rejected line's kind of ParseError (help and version requests too).
  Kind error_kind{};
  // Has no default, so a new constructor must set it. Requests for help or the version count as
  // not accepted, although they are no mistakes of the user. The benchmark counts the named rows
  // where this is false. At present that is one, reject_unknown_subcommand, so 10 runs of
  // parse_driver over the case vectors must end with exactly 10 failures, and naming another
  // rejected row raises that expectation by itself.
  bool accepted;

  // An accepted line without a case of its own, such as {{"kiv", "whoami"}, "Whoami"}. The type of
  // the second element chooses between this form and the rejected one: text converts to a
  // string_view and a Kind does not. case_name stays empty, which keeps the row out of the
  // benchmark's vectors. The record is measured up to its first zero byte; the rows write theirs
  // as raw strings, where \0 is a backslash and a digit, so none is cut short.
  constexpr CommandLine(Argv line, std::string_view record_text)
      : argv(line), record(record_text), accepted(true) {}
  // The same with a name in front, which has to be unique in the table, since line_of_case looks
  // rows up by it and the benchmark sorts by it. The parameter is a CaseName and not a string_view
  // because C++20 can build a string_view from a pair of pointers: a misplaced word list such as
  // {"kiv", "stop"} could then pass for a name, while CaseName accepts a single literal and makes
  // that an error.
  constexpr CommandLine(CaseName name, Argv line, std::string_view record_text)
      : case_name(name.text), argv(line), record(record_text), accepted(true) {}
  // A rejected line without a name; record stays empty. A line of one word still needs its inner
  // braces, as in {{"kiv"}, Kind::HelpOnEmptyCommandLine}, because a lone literal does not convert
  // to an Argv.
  constexpr CommandLine(Argv line, Kind kind) : argv(line), error_kind(kind), accepted(false) {}
  // A rejected line that a named case parses. Such a row joins the benchmark's vectors like an
  // accepted one, so the time measured there includes the making of its error.
  constexpr CommandLine(CaseName name, Argv line, Kind kind)
      : case_name(name.text), argv(line), error_kind(kind), accepted(false) {}
};

// clang-format off
inline constexpr CommandLine kCommandLines[] = {
    // --- accepted: every command with all of its arguments ---------------------

    // setup: the second positional is a text with a default.
    {"parse_setup", {"kiv", "setup", "testid"}, R"(Setup { id: "testid", mode: "listen" })"},
    {"parse_setup_with_mode", {"kiv", "setup", "testid", "wait"}, R"(Setup { id: "testid", mode: "wait" })"},
    {{"kiv", "setup", ""}, R"(Setup { id: "", mode: "listen" })"},
    {{"/usr/bin/kiv", "setup", "testid"}, R"(Setup { id: "testid", mode: "listen" })"},

    // poll: defaults, then every argument with options between positionals.
    {"parse_poll_minimal", {"kiv", "poll", "myid"},
     R"(Poll { id: "myid", mode: "listen", setup: false, live: false, psyche: false, )"
     R"(timeout: 500, session_id: None, pulse_interval: None, parent: None, once: false })"},
    {"parse_poll_all_flags", {"kiv", "poll", "myid", "listen", "--setup", "--live", "--psyche"},
     R"(Poll { id: "myid", mode: "listen", setup: true, live: true, psyche: true, )"
     R"(timeout: 500, session_id: None, pulse_interval: None, parent: None, once: false })"},
    {"parse_poll_session_id", {"kiv", "poll", "myid", "--session-id", "abc-123-uuid"},
     R"(Poll { id: "myid", mode: "listen", setup: false, live: false, psyche: false, )"
     R"(timeout: 500, session_id: Some("abc-123-uuid"), pulse_interval: None, parent: None, )"
     R"(once: false })"},
    {{"kiv", "poll", "--timeout", "0", "myid", "--setup", "wait", "--live", "--psyche",
      "--session-id", "abc-123-uuid", "--pulse-interval=30", "--parent", "boss", "--once"},
     R"(Poll { id: "myid", mode: "wait", setup: true, live: true, psyche: true, timeout: 0, )"
     R"(session_id: Some("abc-123-uuid"), pulse_interval: Some(30), parent: Some("boss"), )"
     R"(once: true })"},
    {{"kiv", "poll", "myid", "listen", "--setup", "--live", "--psyche", "--timeout", "20",
      "--session-id", "abc", "--pulse-interval", "5", "--parent", "p", "--once"},
     R"(Poll { id: "myid", mode: "listen", setup: true, live: true, psyche: true, timeout: 20, )"
     R"(session_id: Some("abc"), pulse_interval: Some(5), parent: Some("p"), once: true })"},
    {{"kiv", "poll", "myid", "--timeout=18446744073709551615", "--session-id", "abc-123-uuid"},
     R"(Poll { id: "myid", mode: "listen", setup: false, live: false, psyche: false, )"
     R"(timeout: 18446744073709551615, session_id: Some("abc-123-uuid"), pulse_interval: None, )"
     R"(parent: None, once: false })"},

    // send and its hidden alias deliver.
    {"parse_send", {"kiv", "send", "target", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })"},
    {"parse_send_without_from", {"kiv", "send", "target"},
     R"(Send { target: "target", from: None, reply_to: None, deferred: false })"},
    {"parse_send_with_reply_to", {"kiv", "send", "target", "--reply-to", "myid"},
     R"(Send { target: "target", from: None, reply_to: Some("myid"), deferred: false })"},
    {"parse_send_deferred", {"kiv", "send", "target", "from", "--deferred"},
     R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: true })"},
    {"parse_deliver_alias", {"kiv", "deliver", "target", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })"},
    {{"kiv", "deliver", "target", "--reply-to", "me", "--deferred"},
     R"(Send { target: "target", from: None, reply_to: Some("me"), deferred: true })"},
    {{"kiv", "send", "--deferred", "target", "--reply-to", "myid", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: Some("myid"), deferred: true })"},
    {{"kiv", "send", "target", "--reply-to=-x"},
     R"(Send { target: "target", from: None, reply_to: Some("-x"), deferred: false })"},
    {{"kiv", "send", "--", "-target"},
     R"(Send { target: "-target", from: None, reply_to: None, deferred: false })"},

    // ring and its hidden alias ask.
    {"parse_ring", {"kiv", "ring", "target", "from"}, R"(Ring { target: "target", from: Some("from") })"},
    {"parse_ask_alias", {"kiv", "ask", "target", "from"}, R"(Ring { target: "target", from: Some("from") })"},
    {"parse_ring_without_from", {"kiv", "ring", "target"}, R"(Ring { target: "target", from: None })"},

    {"parse_list", {"kiv", "list"}, R"(List { all: false, offline: false, here: false, verbose: false })"},
    {{"kiv", "list", "--offline", "--here", "--verbose"},
     R"(List { all: false, offline: true, here: true, verbose: true })"},
    {{"kiv", "list", "--verbose", "--all"},
     R"(List { all: true, offline: false, here: false, verbose: true })"},

    {{"kiv", "whoami"}, "Whoami"},

    {{"kiv", "stop"}, R"(Stop { id: None, all: false })"},
    {"parse_stop_id", {"kiv", "stop", "myid"}, R"(Stop { id: Some("myid"), all: false })"},
    {"parse_stop_all", {"kiv", "stop", "--all"}, R"(Stop { id: None, all: true })"},
    {{"kiv", "stop", "--all", "myid"}, R"(Stop { id: Some("myid"), all: true })"},
    {{"kiv", "stop", "--", "-x"}, R"(Stop { id: Some("-x"), all: false })"},

    {"parse_cleanup_session", {"kiv", "cleanup-session"}, R"(CleanupSession { session_id: None })"},
    {"parse_cleanup_session_with_id", {"kiv", "cleanup-session", "sess123"},
     R"(CleanupSession { session_id: Some("sess123") })"},

    {"parse_plx_setup", {"kiv", "plx-setup"}, "PlxSetup"},

    {"parse_reboot_without_id", {"kiv", "reboot"}, R"(Reboot { id: None })"},
    {"parse_reboot", {"kiv", "reboot", "myid"}, R"(Reboot { id: Some("myid") })"},

    // The hidden deprecated forms parse like any other command.
    {{"kiv", "signoff", "myid", "has_psyche"},
     R"(Signoff { id: "myid", has_psyche: Some("has_psyche") })"},
    {"parse_stash", {"kiv", "stash", "myid"}, R"(Stash { id: "myid", has_psyche: None })"},
    {"parse_stash_with_psyche", {"kiv", "stash", "myid", "has_psyche"},
     R"(Stash { id: "myid", has_psyche: Some("has_psyche") })"},
    {"parse_reply_deprecated", {"kiv", "reply", "sender", "myid"},
     R"(Reply { sender: "sender", my_id: Some("myid") })"},

    {"parse_session_resume", {"kiv", "session-resume"}, "SessionResume"},
    {{"kiv", "plugin-session-start"}, "PluginSessionStart"},

    {{"kiv", "sync-pull-async", "--agent", "myid"},
     R"(SyncPullAsync { agent: "myid", project: None })"},
    {{"kiv", "sync-pull-async", "--project", "proj", "--agent=myid"},
     R"(SyncPullAsync { agent: "myid", project: Some("proj") })"},

    {{"kiv", "psyche-sync-setup"}, R"(PsycheSyncSetup { disable: false })"},
    {{"kiv", "psyche-sync-setup", "--disable"}, R"(PsycheSyncSetup { disable: true })"},

    // live start: --period with '=' or as the next word; absent stays absent.
    {"parse_live_start", {"kiv", "live", "start", "waffle"},
     R"(Live { command: Start { id: "waffle", period: None, pulse_psyche: false } })"},
    {"parse_live_start_period", {"kiv", "live", "start", "waffle", "--period", "600"},
     R"(Live { command: Start { id: "waffle", period: Some(600), pulse_psyche: false } })"},
    {"live_start_pulse_psyche_default_false", {"kiv", "live", "start", "doyle"},
     R"(Live { command: Start { id: "doyle", period: None, pulse_psyche: false } })"},
    {"live_start_period_60_threads_through", {"kiv", "live", "start", "doyle", "--period", "60"},
     R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })"},
    {{"kiv", "live", "start", "doyle", "--period=60"},
     R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })"},
    {"live_start_pulse_psyche_flag_parses", {"kiv", "live", "start", "doyle", "--pulse-psyche"},
     R"(Live { command: Start { id: "doyle", period: None, pulse_psyche: true } })"},
    {{"kiv", "live", "start", "doyle", "--period=60", "--pulse-psyche"},
     R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: true } })"},
    {{"kiv", "live", "start", "--pulse-psyche", "--period", "18446744073709551615", "doyle"},
     R"(Live { command: Start { id: "doyle", period: Some(18446744073709551615), )"
     R"(pulse_psyche: true } })"},

    {{"kiv", "live", "stop"}, R"(Live { command: Stop { id: None, all: false } })"},
    {"parse_live_stop", {"kiv", "live", "stop", "myid"},
     R"(Live { command: Stop { id: Some("myid"), all: false } })"},
    {"parse_live_stop_all", {"kiv", "live", "stop", "--all"},
     R"(Live { command: Stop { id: None, all: true } })"},
    {{"kiv", "live", "stop", "myid", "--all"},
     R"(Live { command: Stop { id: Some("myid"), all: true } })"},

    {"parse_live_list", {"kiv", "live", "list"},
     R"(Live { command: List { all: false, offline: false, here: false, verbose: false } })"},
    {{"kiv", "live", "list", "--here", "--offline", "--verbose"},
     R"(Live { command: List { all: false, offline: true, here: true, verbose: true } })"},
    {{"kiv", "live", "list", "--all"},
     R"(Live { command: List { all: true, offline: false, here: false, verbose: false } })"},

    {"parse_live_commune_no_id", {"kiv", "live", "commune"},
     R"(Live { command: Commune { self_id: None } })"},
    {"parse_live_commune", {"kiv", "live", "commune", "selfid"},
     R"(Live { command: Commune { self_id: Some("selfid") } })"},

    {"parse_live_pulse_wait", {"kiv", "live", "pulse-wait", "120"},
     R"(Live { command: PulseWait { seconds: 120 } })"},
    {{"kiv", "live", "pulse-wait", "0"}, R"(Live { command: PulseWait { seconds: 0 } })"},
    {{"kiv", "live", "pulse-wait", "18446744073709551615"},
     R"(Live { command: PulseWait { seconds: 18446744073709551615 } })"},

    {"parse_live_list_psyches", {"kiv", "live", "list-psyches"}, R"(Live { command: ListPsyches })"},

    {{"kiv", "live", "psyche-download"}, R"(Live { command: PsycheDownload { self_id: None } })"},
    {"parse_live_psyche_download", {"kiv", "live", "psyche-download", "selfid"},
     R"(Live { command: PsycheDownload { self_id: Some("selfid") } })"},
    {{"kiv", "live", "clear-psyche"}, R"(Live { command: ClearPsyche { self_id: None } })"},
    {"parse_live_clear_psyche", {"kiv", "live", "clear-psyche", "selfid"},
     R"(Live { command: ClearPsyche { self_id: Some("selfid") } })"},

    {{"kiv", "live", "suppress-drift", "doyle", "proj"},
     R"(Live { command: SuppressDrift { self_id: "doyle", project: "proj" } })"},

    {"parse_live_revive", {"kiv", "live", "revive", "myid"},
     R"(Live { command: Revive { id: "myid", period: None, pulse_psyche: false } })"},
    {"parse_live_revive_period", {"kiv", "live", "revive", "myid", "--period", "300"},
     R"(Live { command: Revive { id: "myid", period: Some(300), pulse_psyche: false } })"},
    {{"kiv", "live", "revive", "doyle"},
     R"(Live { command: Revive { id: "doyle", period: None, pulse_psyche: false } })"},
    {"live_revive_pulse_psyche_flag_parses", {"kiv", "live", "revive", "doyle", "--pulse-psyche"},
     R"(Live { command: Revive { id: "doyle", period: None, pulse_psyche: true } })"},
    {{"kiv", "live", "revive", "--period", "600", "doyle", "--pulse-psyche"},
     R"(Live { command: Revive { id: "doyle", period: Some(600), pulse_psyche: true } })"},

    {{"kiv", "live", "boot-spine", "doyle"}, R"(Live { command: BootSpine { id: "doyle" } })"},

    // live signoff: -m attached, separate, with '=', and as --message.
    {{"kiv", "live", "signoff", "myid", "yes"},
     R"(Live { command: Signoff { id: "myid", has_psyche: Some("yes"), message: None } })"},
    {{"kiv", "live", "signoff", "myid", "-m", "done"},
     R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })"},
    {{"kiv", "live", "signoff", "myid", "-mdone"},
     R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })"},
    {{"kiv", "live", "signoff", "id", "yes", "-mbye"},
     R"(Live { command: Signoff { id: "id", has_psyche: Some("yes"), message: Some("bye") } })"},
    {{"kiv", "live", "signoff", "-m=done", "myid"},
     R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })"},
    {{"kiv", "live", "signoff", "myid", "--message", "all done", "yes"},
     R"(Live { command: Signoff { id: "myid", has_psyche: Some("yes"), message: Some("all done") } })"},

    // live amend-signoff: once the list has started, hyphen words are words.
    {"parse_live_amend_signoff", {"kiv", "live", "amend-signoff", "doyle", "extra", "work", "done"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: ["extra", "work", "done"] } })"},
    {{"kiv", "live", "amend-signoff", "doyle"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: [] } })"},
    {{"kiv", "live", "amend-signoff", "doyle", "extra", "--work", "done"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: ["extra", "--work", "done"] } })"},
    {{"kiv", "live", "amend-signoff", "doyle", "note", "--all", "-m", "x"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: ["note", "--all", "-m", "x"] } })"},

    {{"kiv", "live", "fork", "src", "new"},
     R"(Live { command: Fork { src: "src", new_id: "new", period: None, pulse_psyche: false } })"},
    {"live_fork_pulse_psyche_flag_parses", {"kiv", "live", "fork", "src", "new", "--pulse-psyche"},
     R"(Live { command: Fork { src: "src", new_id: "new", period: None, pulse_psyche: true } })"},
    {{"kiv", "live", "fork", "src", "--pulse-psyche", "new", "--period", "5"},
     R"(Live { command: Fork { src: "src", new_id: "new", period: Some(5), pulse_psyche: true } })"},

    {{"kiv", "live", "pick-spec"}, R"(Live { command: PickSpec { resolve: None } })"},
    {{"kiv", "live", "pick-spec", "--resolve", "name"},
     R"(Live { command: PickSpec { resolve: Some("name") } })"},

    // new-alarm: --message-file counts only before the first message word.
    {{"kiv", "new-alarm", "myid", "5m"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: None, message: [] })"},
    {{"kiv", "new-alarm", "myid", "5m", "take", "a", "break"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: None, )"
     R"(message: ["take", "a", "break"] })"},
    {{"kiv", "new-alarm", "--message-file", "body", "myid", "5m"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: Some("body"), message: [] })"},
    {{"kiv", "new-alarm", "myid", "5m", "--message-file", "body"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: Some("body"), message: [] })"},
    {{"kiv", "new-alarm", "myid", "--message-file=/tmp/alarm body", "5m", "wake", "-up"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: Some("/tmp/alarm body"), )"
     R"(message: ["wake", "-up"] })"},
    {{"kiv", "new-alarm", "myid", "5m", "later", "--message-file", "body"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: None, )"
     R"(message: ["later", "--message-file", "body"] })"},
    {{"kiv", "new-alarm", "--message-file", "body", "myid", "5m", "later", "--message-file", "x"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: Some("body"), )"
     R"(message: ["later", "--message-file", "x"] })"},
    // A path need not be text; bytes outside UTF-8 show as \xNN.
    {{"kiv", "new-alarm", "--message-file", "b\xff\xfe", "myid", "5m"},
     R"(NewAlarm { self_id: "myid", time_spec: "5m", message_file: Some("b\xff\xfe"), )"
     R"(message: [] })"},

    {{"kiv", "version-remind", "1.10.9"}, R"(VersionRemind { old: "1.10.9" })"},

    {{"kiv", "hook-subagent-start"}, "HookSubagentStart"},
    {{"kiv", "hook-subagent-stop"}, "HookSubagentStop"},

    {{"kiv", "list-working"}, R"(ListWorking { self_id: None })"},
    {{"kiv", "list-working", "myid"}, R"(ListWorking { self_id: Some("myid") })"},

    // _psyche-wrapper: the gate is a text with the default "0"; gen is 32-bit.
    {{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess"},
     R"(PsycheWrapper { self_id: "myid", period: 480, gen: 3, session_name: "sess", )"
     R"(pulse_psyche: "0" })"},
    {{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess", "1"},
     R"(PsycheWrapper { self_id: "myid", period: 480, gen: 3, session_name: "sess", )"
     R"(pulse_psyche: "1" })"},
    {{"kiv", "_psyche-wrapper", "self", "60", "7", "sess", "1"},
     R"(PsycheWrapper { self_id: "self", period: 60, gen: 7, session_name: "sess", )"
     R"(pulse_psyche: "1" })"},
    {{"kiv", "_psyche-wrapper", "myid", "18446744073709551615", "4294967295", "sess", "true"},
     R"(PsycheWrapper { self_id: "myid", period: 18446744073709551615, gen: 4294967295, )"
     R"(session_name: "sess", pulse_psyche: "true" })"},

    {{"kiv", "_spine-wrapper", "spine", "touch"},
     R"(SpineWrapper { spine_id: "spine", touch_id: "touch" })"},
    {{"kiv", "_touch-wrapper", "spine", "touch"},
     R"(TouchWrapper { spine_id: "spine", touch_id: "touch" })"},

    {{"kiv", "hook-check"}, "HookCheck"},
    {{"kiv", "hook-idle"}, "HookIdle"},
    {{"kiv", "hook-prompt"}, "HookPrompt"},

    {"parse_doctor", {"kiv", "doctor"}, R"(Doctor { fix: false })"},
    {"parse_doctor_fix", {"kiv", "doctor", "--fix"}, R"(Doctor { fix: true })"},

    // _echo-commune: the flags are declared first, so they print first.
    {{"kiv", "_echo-commune", "uuid", "myid", "psyche"},
     R"(EchoCommune { force: false, forward_to_self: false, session_uuid: "uuid", )"
     R"(self_id: "myid", psyche_id: "psyche" })"},
    {{"kiv", "_echo-commune", "--force", "--forward-to-self", "uuid", "myid", "psyche"},
     R"(EchoCommune { force: true, forward_to_self: true, session_uuid: "uuid", )"
     R"(self_id: "myid", psyche_id: "psyche" })"},
    {{"kiv", "_echo-commune", "uuid", "myid", "--forward-to-self", "psyche", "--force"},
     R"(EchoCommune { force: true, forward_to_self: true, session_uuid: "uuid", )"
     R"(self_id: "myid", psyche_id: "psyche" })"},
    {{"kiv", "_echo-commune", "--force", "uuid", "self", "psyche", "--forward-to-self"},
     R"(EchoCommune { force: true, forward_to_self: true, session_uuid: "uuid", )"
     R"(self_id: "self", psyche_id: "psyche" })"},

    // Escapes in texts: \" \\ \t \r \n \0, \u{..} for what does not print,
    // UTF-8 and single quotes unchanged.
    {{"kiv", "send", R"(say "hi"\now)", "tab\there"},
     R"(Send { target: "say \"hi\"\\now", from: Some("tab\there"), reply_to: None, )"
     R"(deferred: false })"},
    {{"kiv", "ring", "cr\rlf\n", "a\0b"sv},
     R"(Ring { target: "cr\rlf\n", from: Some("a\0b") })"},
    {{"kiv", "reboot", "\x01\x1b\x7f\u0085\u200b\u2028\ufeff"},
     R"(Reboot { id: Some("\u{1}\u{1b}\u{7f}\u{85}\u{200b}\u{2028}\u{feff}") })"},
    {{"kiv", "setup", "it's → é — 日本 🐟"}, R"(Setup { id: "it's → é — 日本 🐟", mode: "listen" })"},

    // --- rejected: the kind of the ParseError ------------------------------------

    // Help outcomes; their texts are compared with golden files in tests/cli.
    {{"kiv"}, Kind::HelpOnEmptyCommandLine},
    {{"kiv", "live"}, Kind::HelpOnEmptyCommandLine},
    {{"kiv", "--help"}, Kind::HelpRequested},
    {{"kiv", "live", "help", "start"}, Kind::HelpRequested},
    {{"kiv", "help", "live", "start"}, Kind::HelpRequested},
    {{"kiv", "stash", "-h"}, Kind::HelpRequested},

    {{"kiv", "--version"}, Kind::VersionRequested},
    {{"kiv", "-V"}, Kind::VersionRequested},

    // Names are exact: no case folding, no dropped underscore, aliases only
    // where declared.
    {"reject_unknown_subcommand", {"kiv", "foobar"}, Kind::UnknownSubcommand},
    {{"kiv", "Setup"}, Kind::UnknownSubcommand},
    {{"kiv", "psyche-wrapper", "myid", "480", "3", "sess"}, Kind::UnknownSubcommand},
    {{"kiv", "live", "foobar"}, Kind::UnknownSubcommand},
    {{"kiv", "live", "deliver"}, Kind::UnknownSubcommand},

    {{"kiv", "live", "--version"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "-V"}, Kind::UnexpectedArgument},
    {{"kiv", "--bogus"}, Kind::UnexpectedArgument},
    {{"kiv", "--", "setup", "testid"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "testid", "wait", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "setup", "--mode", "wait", "testid"}, Kind::UnexpectedArgument},
    {{"kiv", "ring", "target", "from", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "whoami", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "plugin-session-start", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "hook-check", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "hook-idle", "--all"}, Kind::UnexpectedArgument},
    {{"kiv", "list-working", "myid", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "_psyche-wrapper", "myid", "480", "3", "sess", "1", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "_spine-wrapper", "spine", "touch", "extra"}, Kind::UnexpectedArgument},
    // A word with one leading hyphen is a short option, even where a number goes.
    {{"kiv", "_psyche-wrapper", "myid", "-1", "3", "sess"}, Kind::UnexpectedArgument},
    {{"kiv", "send", "target", "-m", "text"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "stop", "myid", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "list-psyches", "extra"}, Kind::UnexpectedArgument},
    {{"kiv", "live", "start", "doyle", "--all"}, Kind::UnexpectedArgument},
    // After "--" every word is a value, even one that names an option.
    {{"kiv", "stop", "--", "a", "--all"}, Kind::UnexpectedArgument},
    {{"kiv", "doctor", "--", "--fix"}, Kind::UnexpectedArgument},

    {{"kiv", "setup"}, Kind::MissingArgument},
    {{"kiv", "poll"}, Kind::MissingArgument},
    {{"kiv", "poll", "--setup"}, Kind::MissingArgument},
    {{"kiv", "send"}, Kind::MissingArgument},
    {{"kiv", "deliver"}, Kind::MissingArgument},
    {{"kiv", "ring"}, Kind::MissingArgument},
    {{"kiv", "signoff"}, Kind::MissingArgument},
    {{"kiv", "stash"}, Kind::MissingArgument},
    {{"kiv", "reply"}, Kind::MissingArgument},
    {{"kiv", "sync-pull-async"}, Kind::MissingArgument},
    {{"kiv", "sync-pull-async", "--project", "myid"}, Kind::MissingArgument},
    {{"kiv", "new-alarm"}, Kind::MissingArgument},
    {{"kiv", "new-alarm", "myid"}, Kind::MissingArgument},
    {{"kiv", "new-alarm", "--message-file", "body", "myid"}, Kind::MissingArgument},
    {{"kiv", "version-remind"}, Kind::MissingArgument},
    {{"kiv", "_psyche-wrapper", "myid", "480", "3"}, Kind::MissingArgument},
    {{"kiv", "_spine-wrapper", "spine"}, Kind::MissingArgument},
    {{"kiv", "_touch-wrapper", "spine"}, Kind::MissingArgument},
    {{"kiv", "_echo-commune", "uuid", "myid"}, Kind::MissingArgument},
    {{"kiv", "_echo-commune", "--force", "--forward-to-self"}, Kind::MissingArgument},
    {{"kiv", "live", "start"}, Kind::MissingArgument},
    {{"kiv", "live", "start", "--pulse-psyche"}, Kind::MissingArgument},
    {{"kiv", "live", "revive"}, Kind::MissingArgument},
    {{"kiv", "live", "boot-spine"}, Kind::MissingArgument},
    {{"kiv", "live", "signoff", "-m", "done"}, Kind::MissingArgument},
    {{"kiv", "live", "amend-signoff"}, Kind::MissingArgument},
    {{"kiv", "live", "pulse-wait"}, Kind::MissingArgument},
    {{"kiv", "live", "suppress-drift", "doyle"}, Kind::MissingArgument},
    {{"kiv", "live", "fork", "src"}, Kind::MissingArgument},

    // Numbers are plain decimals within their type's range.
    {{"kiv", "poll", "myid", "--timeout", "abc"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "1.5"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout=-1"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "-5"}, Kind::BadValue},  // must be attached
    {{"kiv", "poll", "myid", "--timeout", "--once"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--timeout", "18446744073709551616"}, Kind::BadValue},
    {{"kiv", "poll", "myid", "--pulse-interval", "30s"}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", "abc"}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", ""}, Kind::BadValue},
    {{"kiv", "live", "pulse-wait", "18446744073709551616"}, Kind::BadValue},
    {{"kiv", "live", "start", "waffle", "--period", "abc"}, Kind::BadValue},
    {{"kiv", "live", "revive", "waffle", "--period=18446744073709551616"}, Kind::BadValue},
    {{"kiv", "live", "fork", "src", "new", "--period", "0x10"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "480", "4294967296", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "18446744073709551616", "3", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "soon", "3", "sess"}, Kind::BadValue},
    {{"kiv", "_psyche-wrapper", "myid", "--", "-1", "3", "sess"}, Kind::BadValue},
    {{"kiv", "new-alarm", "--message-file", "", "myid", "5m"}, Kind::BadValue},
    {{"kiv", "new-alarm", "myid", "5m", "--message-file="}, Kind::BadValue},

    // Conflicts hold both ways; a flag or single value given twice conflicts.
    {{"kiv", "list", "--all", "--offline"}, Kind::ConflictingArguments},
    {{"kiv", "list", "--offline", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "live", "list", "--all", "--offline"}, Kind::ConflictingArguments},
    {{"kiv", "live", "list", "--offline", "--here", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "stop", "--all", "--all"}, Kind::ConflictingArguments},
    {{"kiv", "poll", "myid", "--timeout", "1", "--timeout", "2"}, Kind::ConflictingArguments},
    {{"kiv", "_echo-commune", "--force", "--force", "uuid", "myid", "psyche"},
     Kind::ConflictingArguments},
    {{"kiv", "new-alarm", "--message-file", "a", "--message-file", "b", "myid", "5m"},
     Kind::ConflictingArguments},
    {{"kiv", "live", "start", "doyle", "--pulse-psyche", "--pulse-psyche"},
     Kind::ConflictingArguments},
    {{"kiv", "live", "signoff", "myid", "-m", "a", "--message", "b"}, Kind::ConflictingArguments},
};
// clang-format on

// The row that the cli_parse case `name` parses; at compile time, a name
// that no row carries does not compile.
constexpr const CommandLine& line_of_case(std::string_view name) {
  // Searches from the top, so of two rows with the same name only the first would ever be found,
  // and nothing here reports the second. The loop variable has to be a reference: the function
  // returns it, and with a copy the caller would get a reference to a local that is gone. As it
  // stands the result refers to the table's own row, and it and the spans of its argv stay valid
  // for the whole program.
  for (const CommandLine& line : kCommandLines) {
    // Compares whole names byte by byte, so "parse_setup" does not stop at
    // "parse_setup_with_mode". The name must not be empty: most rows have an empty case_name, and
    // the search would return the first of them, the setup row with the empty id, instead of
    // reaching the throw.
    if (line.case_name == name) return line;
  }
  // The function is constexpr and not consteval, so the compiler checks the name only where the
  // result is needed as a constant, for example to initialize a constexpr reference. An ordinary
  // call with an unknown name compiles, runs through the whole table and throws this text as a
  // const char*, which needs a handler of that type or a catch-all.
  throw "no row of the table carries this case name";
}

}  // namespace command_lines
