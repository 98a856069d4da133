// Command lines the grammar accepts, each with the diagnostic text of the
// record it parses to. Every command appears with all of its arguments.
#pragma once

#include <string_view>
#include <vector>

namespace cli_test {

using namespace std::string_view_literals;

// Pairs each command line with the exact text its parsed record must print, so that one table can
// drive several tests. The accepted-lines test parses a row's words and compares the printed
// record with the row's text, while the round-trip test uses the words alone and compares records.
// A new row therefore joins both tests without further code. The table is an inline constant, so
// the test sources that include it share one object. Both members are views that own nothing,
// which works because the rows are built from string literals that live as long as the program.
struct AcceptedLine {
  // The words as a program receives them, after any shell quoting is gone: word 0 is the program
  // name, "all done" is a single word, and "" is a word of its own that gives `id: ""`. Word 0 may
  // be a path, so the rows starting with "/usr/bin/kiv" and "kiv" expect the same record. A word
  // with a NUL inside needs the `sv` suffix, as in "a\0b"sv, which has three characters. Without
  // the suffix the view would be built from a plain pointer and end at the NUL, leaving just "a".
  std::vector<std::string_view> argv;
  std::string_view diagnostic;
};

// clang-format off
inline const std::vector<AcceptedLine> kAcceptedLines = {
    // setup: the second positional is a text with a default.
    {{"kiv", "setup", "testid"}, R"(Setup { id: "testid", mode: "listen" })"},
    {{"kiv", "setup", "testid", "wait"}, R"(Setup { id: "testid", mode: "wait" })"},
    {{"kiv", "setup", ""}, R"(Setup { id: "", mode: "listen" })"},
    {{"/usr/bin/kiv", "setup", "testid"}, R"(Setup { id: "testid", mode: "listen" })"},

    // poll: defaults, then every argument with options between positionals.
    {{"kiv", "poll", "myid"},
     R"(Poll { id: "myid", mode: "listen", setup: false, live: false, psyche: false, )"
     R"(timeout: 500, session_id: None, pulse_interval: None, parent: None, once: false })"},
    {{"kiv", "poll", "--timeout", "0", "myid", "--setup", "wait", "--live", "--psyche",
      "--session-id", "abc-123-uuid", "--pulse-interval=30", "--parent", "boss", "--once"},
     R"(Poll { id: "myid", mode: "wait", setup: true, live: true, psyche: true, timeout: 0, )"
     R"(session_id: Some("abc-123-uuid"), pulse_interval: Some(30), parent: Some("boss"), )"
     R"(once: true })"},
    {{"kiv", "poll", "myid", "--timeout=18446744073709551615", "--session-id", "abc-123-uuid"},
     R"(Poll { id: "myid", mode: "listen", setup: false, live: false, psyche: false, )"
     R"(timeout: 18446744073709551615, session_id: Some("abc-123-uuid"), pulse_interval: None, )"
     R"(parent: None, once: false })"},

    // send and its hidden alias deliver.
    {{"kiv", "send", "target", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })"},
    {{"kiv", "deliver", "target", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: None, deferred: false })"},
    {{"kiv", "send", "--deferred", "target", "--reply-to", "myid", "from"},
     R"(Send { target: "target", from: Some("from"), reply_to: Some("myid"), deferred: true })"},
    {{"kiv", "send", "target", "--reply-to=-x"},
     R"(Send { target: "target", from: None, reply_to: Some("-x"), deferred: false })"},

    // ring and its hidden alias ask.
    {{"kiv", "ring", "target", "from"}, R"(Ring { target: "target", from: Some("from") })"},
    {{"kiv", "ask", "target", "from"}, R"(Ring { target: "target", from: Some("from") })"},
    {{"kiv", "ring", "target"}, R"(Ring { target: "target", from: None })"},

    {{"kiv", "list"}, R"(List { all: false, offline: false, here: false, verbose: false })"},
    {{"kiv", "list", "--offline", "--here", "--verbose"},
     R"(List { all: false, offline: true, here: true, verbose: true })"},
    {{"kiv", "list", "--verbose", "--all"},
     R"(List { all: true, offline: false, here: false, verbose: true })"},

    {{"kiv", "whoami"}, "Whoami"},

    {{"kiv", "stop"}, R"(Stop { id: None, all: false })"},
    {{"kiv", "stop", "--all"}, R"(Stop { id: None, all: true })"},
    {{"kiv", "stop", "--all", "myid"}, R"(Stop { id: Some("myid"), all: true })"},
    {{"kiv", "stop", "--", "-x"}, R"(Stop { id: Some("-x"), all: false })"},

    {{"kiv", "cleanup-session"}, R"(CleanupSession { session_id: None })"},
    {{"kiv", "cleanup-session", "sess123"}, R"(CleanupSession { session_id: Some("sess123") })"},

    {{"kiv", "plx-setup"}, "PlxSetup"},

    {{"kiv", "reboot"}, R"(Reboot { id: None })"},
    {{"kiv", "reboot", "myid"}, R"(Reboot { id: Some("myid") })"},

    // The hidden deprecated forms parse like any other command.
    {{"kiv", "signoff", "myid", "has_psyche"},
     R"(Signoff { id: "myid", has_psyche: Some("has_psyche") })"},
    {{"kiv", "stash", "myid"}, R"(Stash { id: "myid", has_psyche: None })"},
    {{"kiv", "stash", "myid", "has_psyche"},
     R"(Stash { id: "myid", has_psyche: Some("has_psyche") })"},
    {{"kiv", "reply", "sender", "myid"}, R"(Reply { sender: "sender", my_id: Some("myid") })"},

    {{"kiv", "session-resume"}, "SessionResume"},
    {{"kiv", "plugin-session-start"}, "PluginSessionStart"},

    {{"kiv", "sync-pull-async", "--agent", "myid"},
     R"(SyncPullAsync { agent: "myid", project: None })"},
    {{"kiv", "sync-pull-async", "--project", "proj", "--agent=myid"},
     R"(SyncPullAsync { agent: "myid", project: Some("proj") })"},

    {{"kiv", "psyche-sync-setup"}, R"(PsycheSyncSetup { disable: false })"},
    {{"kiv", "psyche-sync-setup", "--disable"}, R"(PsycheSyncSetup { disable: true })"},

    // live start: --period with '=' or as the next word; absent stays absent.
    {{"kiv", "live", "start", "waffle"},
     R"(Live { command: Start { id: "waffle", period: None, pulse_psyche: false } })"},
    {{"kiv", "live", "start", "doyle", "--period", "60"},
     R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })"},
    {{"kiv", "live", "start", "doyle", "--period=60"},
     R"(Live { command: Start { id: "doyle", period: Some(60), pulse_psyche: false } })"},
    {{"kiv", "live", "start", "--pulse-psyche", "--period", "18446744073709551615", "doyle"},
     R"(Live { command: Start { id: "doyle", period: Some(18446744073709551615), )"
     R"(pulse_psyche: true } })"},

    {{"kiv", "live", "stop"}, R"(Live { command: Stop { id: None, all: false } })"},
    {{"kiv", "live", "stop", "--all"}, R"(Live { command: Stop { id: None, all: true } })"},
    {{"kiv", "live", "stop", "myid", "--all"},
     R"(Live { command: Stop { id: Some("myid"), all: true } })"},

    {{"kiv", "live", "list"},
     R"(Live { command: List { all: false, offline: false, here: false, verbose: false } })"},
    {{"kiv", "live", "list", "--here", "--offline", "--verbose"},
     R"(Live { command: List { all: false, offline: true, here: true, verbose: true } })"},
    {{"kiv", "live", "list", "--all"},
     R"(Live { command: List { all: true, offline: false, here: false, verbose: false } })"},

    {{"kiv", "live", "commune"}, R"(Live { command: Commune { self_id: None } })"},
    {{"kiv", "live", "commune", "selfid"}, R"(Live { command: Commune { self_id: Some("selfid") } })"},

    {{"kiv", "live", "pulse-wait", "120"}, R"(Live { command: PulseWait { seconds: 120 } })"},
    {{"kiv", "live", "pulse-wait", "0"}, R"(Live { command: PulseWait { seconds: 0 } })"},
    {{"kiv", "live", "pulse-wait", "18446744073709551615"},
     R"(Live { command: PulseWait { seconds: 18446744073709551615 } })"},

    {{"kiv", "live", "list-psyches"}, R"(Live { command: ListPsyches })"},

    {{"kiv", "live", "psyche-download"}, R"(Live { command: PsycheDownload { self_id: None } })"},
    {{"kiv", "live", "psyche-download", "selfid"},
     R"(Live { command: PsycheDownload { self_id: Some("selfid") } })"},
    {{"kiv", "live", "clear-psyche"}, R"(Live { command: ClearPsyche { self_id: None } })"},
    {{"kiv", "live", "clear-psyche", "selfid"},
     R"(Live { command: ClearPsyche { self_id: Some("selfid") } })"},

    {{"kiv", "live", "suppress-drift", "doyle", "proj"},
     R"(Live { command: SuppressDrift { self_id: "doyle", project: "proj" } })"},

    {{"kiv", "live", "revive", "doyle"},
     R"(Live { command: Revive { id: "doyle", period: None, pulse_psyche: false } })"},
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
    {{"kiv", "live", "signoff", "-m=done", "myid"},
     R"(Live { command: Signoff { id: "myid", has_psyche: None, message: Some("done") } })"},
    {{"kiv", "live", "signoff", "myid", "--message", "all done", "yes"},
     R"(Live { command: Signoff { id: "myid", has_psyche: Some("yes"), message: Some("all done") } })"},

    // live amend-signoff: once the list has started, hyphen words are words.
    {{"kiv", "live", "amend-signoff", "doyle", "extra", "work", "done"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: ["extra", "work", "done"] } })"},
    {{"kiv", "live", "amend-signoff", "doyle"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: [] } })"},
    {{"kiv", "live", "amend-signoff", "doyle", "note", "--all", "-m", "x"},
     R"(Live { command: AmendSignoff { self_id: "doyle", message: ["note", "--all", "-m", "x"] } })"},

    {{"kiv", "live", "fork", "src", "new"},
     R"(Live { command: Fork { src: "src", new_id: "new", period: None, pulse_psyche: false } })"},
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

    {{"kiv", "doctor"}, R"(Doctor { fix: false })"},
    {{"kiv", "doctor", "--fix"}, R"(Doctor { fix: true })"},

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
};
// clang-format on

}  // namespace cli_test
