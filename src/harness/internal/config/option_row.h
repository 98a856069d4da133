// One row of the option table (config/option_table.h): an option of the
// test program, its environment variable, or both, and the member of
// Settings they set. The parser, --help, the environment reading and the
// messages about a setting all work from its row.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "config/environment.h"
#include "config/harness_error.h"
#include "config/settings.h"

namespace kiv::harness::detail {

struct OptionRow;

// What an occurrence of the option does to the settings; a usage error
// when its value is not one the option takes.
using FromCommandLine = std::optional<HarnessError> (*)(Settings& settings, const OptionRow& row,
                                                        std::string_view value);
// What the variable's value does to the settings. `env` is there for a
// variable that is only read together with another.
using FromEnvironment = std::optional<HarnessError> (*)(Settings& settings, const OptionRow& row,
                                                        std::string_view value,
                                                        const Environment& env);

// Where a row's value goes: one binding serves both the option and the
// variable of a row, so that they set the same member the same way.
struct Binding {
  FromCommandLine from_command_line = nullptr;
  FromEnvironment from_environment = nullptr;
};

// When a variable is read: with the command line (so for --help and
// --list too), or only for a run, so that --help and --list never fail on it.
enum class Reading : std::uint8_t { with_command_line, for_run };

struct OptionRow {
  // The option, if any: a short or a long name, or both.
  char short_name = '\0';
  std::string_view long_name{};
  std::string_view value_name{};  // empty: a flag
  std::string_view help{};        // lines separated by '\n'
  bool repeatable = false;
  bool listed = true;  // in --help and the reference
  // Applied before the other options, so that they override it.
  bool applied_first = false;

  // The environment variable, if any. Its option, when the row has one,
  // wins over it.
  std::string_view variable{};
  Reading reading = Reading::for_run;

  // The option is refused, and the variable not read, without
  // -Z unstable-options.
  bool unstable = false;
  Binding binding{};

  constexpr bool has_option() const { return short_name != '\0' || !long_name.empty(); }
};

// How the scanner's errors name an option: its long name when it has one.
std::string display_name(const OptionRow& row);
// "--long" or "-s".
std::string dashed_name(const OptionRow& row);

// "argument for --NAME must " and `must`.
HarnessError argument_error(const OptionRow& row, std::string_view must);
// "the environment variable NAME is `VALUE`; it should be " and `expected`,
// the value escaped between backquotes as every message's names and values
// are, whoever set it.
HarnessError variable_error(const OptionRow& row, std::string_view value,
                            std::string_view expected);
// "the environment variable NAME is `VALUE`", quoted as above, for a
// message that goes on its own way.
std::string variable_is(const OptionRow& row, std::string_view value);

}  // namespace kiv::harness::detail
