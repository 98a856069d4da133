// The 47 argument vectors that the cli_parse cases feed to the parse entry,
// in the cases' registry order.
#pragma once

#include <array>
#include <initializer_list>
#include <string_view>

namespace bench {

using Vector = std::initializer_list<std::string_view>;

// Each row is a whole command line with the program name first, as the parse entry expects. A row
// only points at its backing array, which lives as long as this table, so copying a Vector copies
// no words. The order of rows doesn't matter to the benchmarks, but the mix does: parse_driver
// expects exactly one failure per pass, from the unknown subcommand "foobar" in the last row.
// Three runs make 141 parses and must count 3 failures, so a second row that fails to parse would
// turn its exit status to 1. Change the array size together with the rows, since a missing row
// becomes an empty vector.
inline const std::array<Vector, 47> kCaseVectors = {{
    {"kiv", "live", "fork", "src", "new", "--pulse-psyche"},
    {"kiv", "live", "revive", "doyle", "--pulse-psyche"},
    {"kiv", "live", "start", "doyle", "--period", "60"},
    {"kiv", "live", "start", "doyle"},
    {"kiv", "live", "start", "doyle", "--pulse-psyche"},
    {"kiv", "ask", "target", "from"},
    {"kiv", "cleanup-session"},
    {"kiv", "cleanup-session", "sess123"},
    {"kiv", "deliver", "target", "from"},
    {"kiv", "doctor"},
    {"kiv", "doctor", "--fix"},
    {"kiv", "list"},
    {"kiv", "live", "amend-signoff", "doyle", "extra", "work", "done"},
    {"kiv", "live", "clear-psyche", "selfid"},
    {"kiv", "live", "commune", "selfid"},
    {"kiv", "live", "commune"},
    {"kiv", "live", "list"},
    {"kiv", "live", "list-psyches"},
    {"kiv", "live", "psyche-download", "selfid"},
    {"kiv", "live", "pulse-wait", "120"},
    {"kiv", "live", "revive", "myid"},
    {"kiv", "live", "revive", "myid", "--period", "300"},
    {"kiv", "live", "start", "waffle"},
    {"kiv", "live", "start", "waffle", "--period", "600"},
    {"kiv", "live", "stop", "myid"},
    {"kiv", "live", "stop", "--all"},
    {"kiv", "plx-setup"},
    {"kiv", "poll", "myid", "listen", "--setup", "--live", "--psyche"},
    {"kiv", "poll", "myid"},
    {"kiv", "poll", "myid", "--session-id", "abc-123-uuid"},
    {"kiv", "reboot", "myid"},
    {"kiv", "reboot"},
    {"kiv", "reply", "sender", "myid"},
    {"kiv", "ring", "target", "from"},
    {"kiv", "ring", "target"},
    {"kiv", "send", "target", "from"},
    {"kiv", "send", "target", "from", "--deferred"},
    {"kiv", "send", "target", "--reply-to", "myid"},
    {"kiv", "send", "target"},
    {"kiv", "session-resume"},
    {"kiv", "setup", "testid"},
    {"kiv", "setup", "testid", "wait"},
    {"kiv", "stash", "myid"},
    {"kiv", "stash", "myid", "has_psyche"},
    {"kiv", "stop", "--all"},
    {"kiv", "stop", "myid"},
    {"kiv", "foobar"},
}};

}  // namespace bench
