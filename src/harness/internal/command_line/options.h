// The test program's command line: one table of options that feeds both
// the parser and --help.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace harness {

enum class ColorChoice : std::uint8_t { automatic, always, never };
enum class Format : std::uint8_t { pretty, terse, json, junit };
// What happens to cases marked ignored: reported as ignored without running
// (the default), run like the others, or the only ones selected and run.
enum class IgnoredCases : std::uint8_t { report, include, only };

struct Options {
  std::vector<std::string> filters;
  std::vector<std::string> skips;
  bool exact = false;
  IgnoredCases ignored = IgnoredCases::report;
  bool force_run_in_process = false;
  bool exclude_expected_failures = false;
  bool test = false;
  bool bench = false;
  bool list = false;
  bool fail_fast = false;
  bool help = false;
  std::optional<std::string> logfile;
  bool no_capture = false;
  std::optional<std::size_t> test_threads;
  ColorChoice color = ColorChoice::automatic;
  Format format = Format::pretty;
  bool show_output = false;
  bool unstable_options = false;  // -Z unstable-options
  bool report_time = false;
  bool ensure_time = false;
  bool shuffle = false;
  std::optional<std::uint64_t> shuffle_seed;
};

struct OptionError {
  std::string message;  // without the "error: " the harness prints before it
};

// `args` excludes the program path. `unstable_mode` is whether -Z may be
// given at all. With -h or --help only the syntax and -Z are checked.
std::variant<Options, OptionError> parse_options(std::span<const std::string_view> args,
                                                 bool unstable_mode);

std::string help_text(std::string_view program);

}  // namespace harness
