/*
 * Checks one value from the command line or the environment and writes it into Settings, returning
 * nullopt on success and an error otherwise. Words are looked up in the constant choice tables,
 * which also supply the list for the error message. The bindings depend on their order: -Z has to
 * be applied before the format, options before the variables that yield to them, and the shard
 * total before the shard index.
 */
#include "config/option_bindings.h"

#include "config/color_choices.h"
#include "config/formats.h"
#include "config/isolations.h"
#include "config/option_table.h"
#include "config/progress_choices.h"
#include "config/unstable_mode.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail::bind {
namespace {

// "argument for --NAME must be CHOICES (was VALUE)".
HarnessError not_a_choice(const OptionRow& row, std::string_view choices, std::string_view value) {
  return argument_error(row, "be " + std::string(choices) + " (was " + text::escaped(value) + ")");
}

// The two shard variables come as a pair: `row` is set, `partner` is not.
HarnessError partner_missing(const OptionRow& row, std::string_view value,
                             const OptionRow& partner) {
  return HarnessError::usage(variable_is(row, value) + " but " + std::string(partner.variable) +
                             " is not set; set both or neither");
}

}  // namespace

std::optional<HarnessError> choose_color(Settings& settings, const OptionRow& row,
                                         std::string_view value) {
  const ColorRow* choice = color_choices.find(value);
  // Words must match exactly, including case: "Always" is refused with the list "auto, always, or
  // never".
  if (!choice) return not_a_choice(row, color_choices.listed(), value);
  settings.color = choice->choice;
  return std::nullopt;
}

std::optional<HarnessError> choose_progress(Settings& settings, const OptionRow& row,
                                            std::string_view value) {
  const ProgressRow* choice = progress_choices.find(value);
  if (!choice) return not_a_choice(row, progress_choices.listed(), value);
  settings.progress = choice->choice;
  return std::nullopt;
}

std::optional<HarnessError> read_progress(Settings& settings, const OptionRow& row,
                                          std::string_view value, const Environment& /*env*/) {
  // A choice already made wins over the variable, whose value is then not even checked.
  if (settings.progress) return std::nullopt;
  const ProgressRow* choice = progress_choices.find(value);
  if (!choice) return variable_error(row, value, progress_choices.listed());
  settings.progress = choice->choice;
  return std::nullopt;
}

std::optional<HarnessError> choose_format(Settings& settings, const OptionRow& row,
                                          std::string_view value) {
  const FormatRow* choice = formats.find(value);
  if (!choice) return not_a_choice(row, formats.listed(), value);
  // --format itself needs no switch, but some of its words do, so the check is made per row. It
  // relies on parse_command_line having applied -Z already.
  if (choice->unstable && !settings.unstable_options) {
    return unstable_refusal("the format `" + std::string(choice->word) + "`");
  }
  settings.report.format = choice->format;
  return std::nullopt;
}

std::optional<HarnessError> switch_unstable_options(Settings& settings, const OptionRow& row,
                                                    std::string_view value) {
  // The one value -Z takes is its value name.
  if (value != row.value_name) {
    return HarnessError::usage("Unrecognized option to `" + display_name(row) + "`");
  }
  settings.unstable_options = true;
  return std::nullopt;
}

std::optional<HarnessError> read_isolation(Settings& settings, const OptionRow& row,
                                           std::string_view value, const Environment& /*env*/) {
  // Forcing the run into this process overrides the variable, and an unknown word in it then goes
  // unreported. Otherwise "process" selects Isolation::workers and "case" selects
  // Isolation::cases.
  if (settings.force_run_in_process) return std::nullopt;
  if (const IsolationRow* choice = isolations.find(value)) {
    settings.execution.isolation = choice->isolation;
    return std::nullopt;
  }
  return variable_error(row, value, isolations.listed());
}

std::optional<HarnessError> read_case_timeout(Settings& settings, const OptionRow& row,
                                              std::string_view value, const Environment& /*env*/) {
  // "0.5" stores 500 ms. Zero is an error here, not a way to ask for no limit.
  const auto timeout = parse_seconds(value);
  if (!timeout) {
    return variable_error(row, value, "a number of seconds above 0 (at most three decimals)");
  }
  settings.execution.case_timeout = *timeout;
  return std::nullopt;
}

std::optional<HarnessError> read_leaks(Settings& settings, const OptionRow& row,
                                       std::string_view value, const Environment& /*env*/) {
  if (value != "report" && value != "fail") return variable_error(row, value, "`report` or `fail`");
  // Only two words get this far, so "report" stores false.
  settings.execution.leaks_fail = value == "fail";
  return std::nullopt;
}

std::optional<HarnessError> read_total_shards(Settings& settings, const OptionRow& row,
                                              std::string_view value, const Environment& env) {
  const OptionRow& index = option_rows::shard_index;
  // Only the presence of the partner matters here; its value is checked by its own binding. Both
  // bindings make this test, so the pair is reported whichever half is set alone.
  if (!env(index.variable)) return partner_missing(row, value, index);
  const auto parsed = parse_unsigned(value);
  // A total of zero is refused because no index could lie below it.
  if (!std::holds_alternative<std::uint64_t>(parsed) || std::get<std::uint64_t>(parsed) == 0) {
    return variable_error(row, value, "a positive integer");
  }
  // Index 0 holds the place until read_shard_index replaces it.
  settings.plan.shard = Shard{0, std::get<std::uint64_t>(parsed)};
  return std::nullopt;
}

std::optional<HarnessError> read_shard_index(Settings& settings, const OptionRow& row,
                                             std::string_view value, const Environment& env) {
  const OptionRow& total = option_rows::total_shards;
  // Besides reporting the missing half, this keeps the code below from dereferencing an empty
  // shard. The shard exists only once read_total_shards has accepted a total, so that binding must
  // run first and its error must end the reading.
  if (!env(total.variable)) return partner_missing(row, value, total);
  // The total, read first, made the shard.
  const auto parsed = parse_unsigned(value);
  // Indexes count from zero: a total of 4 admits 0 to 3. The variant is tested first because
  // std::get throws when it holds another alternative.
  if (!std::holds_alternative<std::uint64_t>(parsed) ||
      std::get<std::uint64_t>(parsed) >= settings.plan.shard->total) {
    return variable_error(row, value,
                          "a number below " + std::string(total.variable) + " (" +
                              std::to_string(settings.plan.shard->total) + ")");
  }
  // Only the index changes; the total stays as read_total_shards stored it.
  settings.plan.shard->index = std::get<std::uint64_t>(parsed);
  return std::nullopt;
}

}  // namespace kiv::harness::detail::bind

namespace kiv::harness::detail {

// Gives the setting as a user would write it: for Isolation::workers, the variable's name followed
// by "=process".
std::string isolation_setting(Isolation isolation) {
  return std::string(option_rows::isolation.variable) + "=" +
         std::string(isolation_row(isolation).word);
}

}  // namespace kiv::harness::detail
