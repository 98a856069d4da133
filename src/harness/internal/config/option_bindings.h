// The bindings of the option table: each makes a Binding from the member of
// Settings that a row sets, and so decides how the row's option and its
// variable read their values and what the messages say when a value is not
// one they take. A value kind words its messages as the command line's and
// the environment's messages always have: "argument for --NAME must be a
// number > 0 (error: ...)" but "the environment variable NAME is `VALUE`;
// it should be a positive integer".
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>
#include <variant>

#include "config/duration_text.h"
#include "config/option_row.h"
#include "config/unsigned_text.h"

namespace kiv::harness::detail::bind {

template <auto Part, auto Member>
constexpr auto& member_of_part(Settings& settings) {
  return (settings.*Part).*Member;
}

// A member of one of the parts of Settings, for a binding:
// `in<&Settings::plan, &PlanSettings::exact>`. A binding names its member
// and never its place among the others.
template <auto Part, auto Member>
inline constexpr auto in = &member_of_part<Part, Member>;

// The member a binding sets: one of Settings itself, or one of a part's
// through `in`.
template <auto Member>
constexpr auto& field(Settings& settings) {
  if constexpr (std::is_member_object_pointer_v<decltype(Member)>) {
    return settings.*Member;
  } else {
    return Member(settings);
  }
}

template <auto Member, auto Value>
std::optional<HarnessError> set_flag(Settings& settings, const OptionRow& /*row*/,
                                     std::string_view /*value*/) {
  field<Member>(settings) = Value;
  return std::nullopt;
}

template <auto Member, auto Value>
std::optional<HarnessError> set_flag_unless_zero(Settings& settings, const OptionRow& /*row*/,
                                                 std::string_view value,
                                                 const Environment& /*env*/) {
  if (value != "0") field<Member>(settings) = Value;
  return std::nullopt;
}

// A flag sets its member to `Value`; its variable does so when it holds
// anything but "0".
template <auto Member, auto Value = true>
inline constexpr Binding flag{&set_flag<Member, Value>, &set_flag_unless_zero<Member, Value>};

template <auto Member>
std::optional<HarnessError> set_unless_empty(Settings& settings, const OptionRow& /*row*/,
                                             std::string_view value, const Environment& /*env*/) {
  field<Member>(settings) = !value.empty();
  return std::nullopt;
}

// A variable that is on when it is set and not empty.
template <auto Member>
inline constexpr Binding on_unless_empty{nullptr, &set_unless_empty<Member>};

template <auto Member>
std::optional<HarnessError> keep_option(Settings& settings, const OptionRow& /*row*/,
                                        std::string_view value) {
  field<Member>(settings) = std::string(value);
  return std::nullopt;
}

template <auto Member>
std::optional<HarnessError> keep_variable(Settings& settings, const OptionRow& /*row*/,
                                          std::string_view value, const Environment& /*env*/) {
  if (!(field<Member>(settings))) field<Member>(settings) = std::string(value);
  return std::nullopt;
}

// A text kept as written, such as a path.
template <auto Member>
inline constexpr Binding text{&keep_option<Member>, &keep_variable<Member>};

template <auto Member>
std::optional<HarnessError> keep_protocol_file(Settings& settings, const OptionRow& row,
                                               std::string_view value, const Environment& /*env*/) {
  field<Member>(settings) = ProtocolFile{std::string(value), row.variable};
  return std::nullopt;
}

// A file that a build system asks for, kept with the variable that named
// it for the messages about it.
template <auto Member>
inline constexpr Binding protocol_file{nullptr, &keep_protocol_file<Member>};

template <auto Member>
std::optional<HarnessError> append_option(Settings& settings, const OptionRow& /*row*/,
                                          std::string_view value) {
  field<Member>(settings).emplace_back(value);
  return std::nullopt;
}

// A text of every occurrence, in order.
template <auto Member>
inline constexpr Binding texts{&append_option<Member>, nullptr};

template <auto Member, std::uint64_t Maximum, bool Positive>
std::optional<HarnessError> number_option(Settings& settings, const OptionRow& row,
                                          std::string_view value) {
  const auto parsed = parse_unsigned(value, Maximum);
  if (const auto* error = std::get_if<NumberError>(&parsed)) {
    return argument_error(row, std::string(Positive ? "be a number > 0" : "be a number") +
                                   " (error: " + error->text + ")");
  }
  const std::uint64_t read = std::get<std::uint64_t>(parsed);
  if (Positive && read == 0) return argument_error(row, "not be 0");
  field<Member>(settings) = read;
  return std::nullopt;
}

template <auto Member, std::uint64_t Maximum, bool Positive>
std::optional<HarnessError> number_variable(Settings& settings, const OptionRow& row,
                                            std::string_view value, const Environment& /*env*/) {
  if (field<Member>(settings)) return std::nullopt;
  const auto parsed = parse_unsigned(value, Maximum);
  if (!std::holds_alternative<std::uint64_t>(parsed) ||
      (Positive && std::get<std::uint64_t>(parsed) == 0)) {
    return variable_error(row, value, Positive ? "a positive integer" : "a number");
  }
  field<Member>(settings) = std::get<std::uint64_t>(parsed);
  return std::nullopt;
}

// A decimal number of at least 1 and at most `Maximum`.
template <auto Member, std::uint64_t Maximum = UINT64_MAX>
inline constexpr Binding count{&number_option<Member, Maximum, true>,
                               &number_variable<Member, Maximum, true>};

// A decimal number from 0 to `Maximum`.
template <auto Member, std::uint64_t Maximum = UINT64_MAX>
inline constexpr Binding number{&number_option<Member, Maximum, false>,
                                &number_variable<Member, Maximum, false>};

template <auto Kind>
std::optional<HarnessError> threshold_variable(Settings& settings, const OptionRow& row,
                                               std::string_view value, const Environment& /*env*/) {
  // Only a run that shows times has a use for them.
  if (!settings.report_time && !settings.ensure_time) return std::nullopt;
  const auto parsed = parse_threshold(value);
  if (!parsed) {
    return variable_error(row, value,
                          "WARN_MS,CRITICAL_MS with WARN_MS not above CRITICAL_MS and CRITICAL_MS "
                          "at most " +
                              std::to_string(max_threshold_ms));
  }
  settings.report.time.thresholds.*Kind = *parsed;
  return std::nullopt;
}

// The warning and critical times of one case kind, a member of
// TimeThresholds, for --report-time and --ensure-time.
template <auto Kind>
inline constexpr Binding threshold{nullptr, &threshold_variable<Kind>};

// The bindings that are not one kind of value, in option_bindings.cpp.

std::optional<HarnessError> choose_color(Settings& settings, const OptionRow& row,
                                         std::string_view value);
std::optional<HarnessError> choose_progress(Settings& settings, const OptionRow& row,
                                            std::string_view value);
std::optional<HarnessError> read_progress(Settings& settings, const OptionRow& row,
                                          std::string_view value, const Environment& env);
std::optional<HarnessError> choose_format(Settings& settings, const OptionRow& row,
                                          std::string_view value);
std::optional<HarnessError> switch_unstable_options(Settings& settings, const OptionRow& row,
                                                    std::string_view value);
std::optional<HarnessError> read_isolation(Settings& settings, const OptionRow& row,
                                           std::string_view value, const Environment& env);
std::optional<HarnessError> read_case_timeout(Settings& settings, const OptionRow& row,
                                              std::string_view value, const Environment& env);
std::optional<HarnessError> read_leaks(Settings& settings, const OptionRow& row,
                                       std::string_view value, const Environment& env);
std::optional<HarnessError> read_total_shards(Settings& settings, const OptionRow& row,
                                              std::string_view value, const Environment& env);
std::optional<HarnessError> read_shard_index(Settings& settings, const OptionRow& row,
                                             std::string_view value, const Environment& env);

inline constexpr Binding color{&choose_color, nullptr};
inline constexpr Binding progress{&choose_progress, &read_progress};
// The formats marked unstable in config/formats.h need -Z unstable-options.
inline constexpr Binding format{&choose_format, nullptr};
// -Z: parse_command_line applies it before every other option, since it
// decides which of them are accepted.
inline constexpr Binding unstable_options{&switch_unstable_options, nullptr};
// --force-run-in-process keeps the cases on threads whatever it says.
inline constexpr Binding isolation{nullptr, &read_isolation};
// A number of seconds above 0, with at most three decimals.
inline constexpr Binding case_timeout{nullptr, &read_case_timeout};
// A whole number of seconds above 0, of a variable without an option.
template <auto Member>
inline constexpr Binding seconds_variable{nullptr, &number_variable<Member, 1'000'000'000, true>};
// `report` (the default) or `fail`.
inline constexpr Binding leaks{nullptr, &read_leaks};
// The shard variables are set together or not at all, the total first.
inline constexpr Binding total_shards{nullptr, &read_total_shards};
inline constexpr Binding shard_index{nullptr, &read_shard_index};

}  // namespace kiv::harness::detail::bind

namespace kiv::harness::detail {

// "NAME=process": the value of the isolation variable that asks for
// `isolation`, for advice and messages that name it.
std::string isolation_setting(Isolation isolation);

}  // namespace kiv::harness::detail
