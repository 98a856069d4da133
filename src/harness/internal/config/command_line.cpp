/*
 * Turns the argument list into Settings in two stages. scan() splits the arguments into option
 * occurrences and free words using only the option table, and parse_command_line() then checks
 * combinations and lets the binding of each occurrence's row write its value into the settings.
 * Problems come back as HarnessError values, and the first one found ends the parse. The order of
 * the second stage matters: -Z first, then help, then the refusals, then the remaining bindings.
 */
#include <algorithm>
#include <optional>
#include <vector>

#include "config/option_table.h"
#include "config/options.h"
#include "config/unstable_mode.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

// Rows are told apart by address, so `row` has to point at the table's own row, not at a copy.
// `value` is empty for an option that takes none.
struct Occurrence {
  const OptionRow* row;
  std::string value;
};

// Occurrences keep the order of the command line. Values and free words are copies, so neither
// depends on the lifetime of the arguments.
struct Scanned {
  std::vector<Occurrence> occurrences;
  std::vector<std::string> free;
};

std::variant<Scanned, HarnessError> scan(std::span<const std::string_view> args) {
  Scanned scanned;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    // Takes the value of `row` from `attached` or from the next argument.
    const auto take_value =
        [&](const OptionRow& row,
            std::optional<std::string_view> attached) -> std::optional<HarnessError> {
      if (attached) {
        scanned.occurrences.push_back({&row, std::string(*attached)});
      } else if (i + 1 < args.size()) {
        // The increment consumes the next argument so that the loop does not read it again. It is
        // taken whatever it looks like: after "--logfile", a following "--exact" becomes the path.
        scanned.occurrences.push_back({&row, std::string(args[++i])});
      } else {
        return HarnessError::usage("Argument to option '" + display_name(row) + "' missing");
      }
      return std::nullopt;
    };

    if (arg == "--") {
      // Words after "--" become filters even when they begin with a dash.
      scanned.free.insert(scanned.free.end(), args.begin() + static_cast<std::ptrdiff_t>(i) + 1,
                          args.end());
      break;
    }
    if (arg.starts_with("--")) {
      const std::string_view body = arg.substr(2);
      // Only the first '=' splits, so "--logfile=a=b" gives the value "a=b". Without one, `equals`
      // is npos and the name is the whole body.
      const std::size_t equals = body.find('=');
      const std::string_view name = body.substr(0, equals);
      const OptionRow* row = find_long_option(name);
      if (row == nullptr)
        return HarnessError::usage("Unrecognized option: '" + text::escaped(name, '\'') + "'");
      std::optional<std::string_view> attached;
      // "--logfile=" attaches an empty value, which differs from no value: the next argument is
      // then left alone.
      if (equals != std::string_view::npos) attached = body.substr(equals + 1);
      if (row->value_name.empty()) {
        if (attached) {
          return HarnessError::usage("Option '" + display_name(*row) +
                                     "' does not take an argument");
        }
        scanned.occurrences.push_back({row, {}});
      } else if (auto error = take_value(*row, attached)) {
        return *error;
      }
      continue;
    }
    // A lone "-" fails the size test and ends up among the free words.
    if (arg.size() > 1 && arg.front() == '-') {
      // A cluster of short options; a value-taking one takes the rest of the
      // cluster, or the next argument when it ends the cluster.
      for (std::size_t at = 1; at < arg.size(); ++at) {
        const OptionRow* row = find_short_option(arg[at]);
        if (row == nullptr) {
          return HarnessError::usage("Unrecognized option: '" +
                                     text::escaped(std::string_view(&arg[at], 1), '\'') + "'");
        }
        if (row->value_name.empty()) {
          scanned.occurrences.push_back({row, {}});
          continue;
        }
        std::optional<std::string_view> attached;
        // "-Zunstable-options" attaches "unstable-options"; a bare "-Z" leaves `attached` empty,
        // and take_value moves on to the next argument.
        if (at + 1 < arg.size()) attached = arg.substr(at + 1);
        if (auto error = take_value(*row, attached)) return *error;
        break;
      }
      continue;
    }
    scanned.free.emplace_back(arg);
  }

  // The walk follows the table, so with several repeated options the error names the one whose row
  // comes first there.
  for (const OptionRow* row : option_table) {
    if (!row->has_option() || row->repeatable) continue;
    const auto count =
        std::count_if(scanned.occurrences.begin(), scanned.occurrences.end(),
                      [&](const Occurrence& occurrence) { return occurrence.row == row; });
    if (count > 1) {
      return HarnessError::usage("Option '" + display_name(*row) + "' given more than once");
    }
  }
  return scanned;
}

}  // namespace

// `args` must not include the program's name: scanning starts at index 0 and would take it for a
// filter.
std::variant<Settings, HarnessError> parse_command_line(std::span<const std::string_view> args,
                                                        bool unstable_mode) {
  const OptionRow* const unstable_row = &option_rows::unstable_options;

  auto scanned = scan(args);
  if (auto* error = std::get_if<HarnessError>(&scanned)) return std::move(*error);
  Scanned& found = std::get<Scanned>(scanned);
  const auto present = [&](const OptionRow& row) {
    return std::any_of(found.occurrences.begin(), found.occurrences.end(),
                       [&](const Occurrence& occurrence) { return occurrence.row == &row; });
  };

  Settings settings;
  // -Z is applied ahead of everything else because the refusal below and choose_format read
  // settings.unstable_options. "--format json -Z unstable-options" therefore works in either
  // order.
  for (const Occurrence& occurrence : found.occurrences) {
    if (occurrence.row != unstable_row) continue;
    if (!unstable_mode) {
      return HarnessError::usage("the option `" + dashed_name(*unstable_row) +
                                 "` is accepted only in unstable mode (" + unstable_mode_setting() +
                                 ")");
    }
    if (auto error =
            unstable_row->binding.from_command_line(settings, *unstable_row, occurrence.value)) {
      return std::move(*error);
    }
  }
  // Help returns before the remaining checks and bindings, so a bad --format word beside --help
  // goes unreported. Errors from the scan and from -Z still come first.
  if (present(option_rows::help)) {
    settings.help = true;
    return settings;
  }
  // This refuses whole options; a stable option with an unstable value is left to its binding, as
  // in choose_format.
  if (!settings.unstable_options) {
    for (const OptionRow* row : option_table) {
      if (row->unstable && present(*row)) {
        return unstable_refusal("the option `" + dashed_name(*row) + "`");
      }
    }
  }
  if (present(option_rows::ignored) && present(option_rows::include_ignored)) {
    return HarnessError::usage("the options " + dashed_name(option_rows::include_ignored) +
                               " and " + dashed_name(option_rows::ignored) +
                               " are mutually exclusive");
  }

  settings.plan.filters = std::move(found.free);
  // Rows marked applied_first are bound in the first round and the others in the second, each
  // round in command line order. A binding of the second round can thus rely on settings made in
  // the first, wherever the options stood.
  for (const bool first : {true, false}) {
    for (const Occurrence& occurrence : found.occurrences) {
      const OptionRow& row = *occurrence.row;
      if (&row == unstable_row || row.applied_first != first) continue;
      if (auto error = row.binding.from_command_line(settings, row, occurrence.value)) {
        return std::move(*error);
      }
    }
  }
  return settings;
}

}  // namespace kiv::harness::detail
