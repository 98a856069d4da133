// A small constant grammar whose texts hold what shell and roff quoting must
// survive (quotes, backslashes, '$', a leading '.' or '\'', line breaks,
// non-ASCII), and whose hidden commands, hidden aliases and the options of a
// hidden command all start with "zz", which no visible text holds:
//
//   odd [COMMAND]                      version
//     get <KEY> [OPTIONS]              alias `zzfetch`; path, defaulted and short options
//     zzhidden [--zzsecret-opt]        hidden
//     group <COMMAND>                  alias `zzgroup`
//       deep
//       zzdeep                         hidden
#pragma once

#include <array>

#include "kiv/argparse/arg.h"
#include "kiv/argparse/command.h"

namespace odd_grammar {

using kiv::argparse::Arg;
using kiv::argparse::Command;
namespace kinds = kiv::argparse::kinds;

inline constexpr std::array kGetArgs = {
    Arg("key").required().help("The key; it's a \"word\" with $HOME and `cmd`"),
    Arg("file")
        .long_option("from-file")
        .short_option('f')
        .value_kind(kinds::Path)
        .help(".starts with a dot\n'starts with a quote\nback\\slash: café → ok"),
    Arg("level")
        .long_option()
        .value_kind(kinds::U32)
        .default_value("3")
        .help("-1 is no level; --level=0 is"),
};
inline constexpr Command kGet =
    Command("get").about("Get: a value (it's \"quoted\")").args(kGetArgs).alias("zzfetch");

inline constexpr std::array kHiddenArgs = {
    Arg("zzsecret_opt").long_option().value_kind(kinds::Flag).help("zzsecret help"),
};
inline constexpr Command kHidden =
    Command("zzhidden").about("zzhidden about").args(kHiddenArgs).hidden();

inline constexpr std::array kDeepCommands = {
    Command("deep").about("Deepest: one\\two"),
    Command("zzdeep").about("zzdeep about").hidden(),
};
inline constexpr Command kGroup =
    Command("group").about(".Group of commands").subcommands(kDeepCommands).alias("zzgroup");

inline constexpr std::array kCommands = {kGet, kHidden, kGroup};
inline constexpr Command kOdd = Command("odd")
                                    .about("An odd program: 'quotes', \\backslashes\\ and ünïcode")
                                    .version("0.1")
                                    .subcommands(kCommands);

}  // namespace odd_grammar
