/*
 * Builds the texts that name an option or a variable, so that usage errors about a row word it
 * alike: variable_error finishes the sentence that variable_is starts, and argument_error puts the
 * requirement after the dashed name.
 */
#include "config/option_row.h"

#include "kiv/text/quote.h"

namespace kiv::harness::detail {

std::string display_name(const OptionRow& row) {
  // A row with neither name would give a string of one NUL character, so the row must have an
  // option.
  return row.long_name.empty() ? std::string(1, row.short_name) : std::string(row.long_name);
}

std::string dashed_name(const OptionRow& row) {
  return row.long_name.empty() ? "-" + std::string(1, row.short_name)
                               : "--" + std::string(row.long_name);
}

HarnessError argument_error(const OptionRow& row, std::string_view must) {
  return HarnessError::usage("argument for " + dashed_name(row) + " must " + std::string(must));
}

std::string variable_is(const OptionRow& row, std::string_view value) {
  // The value comes from outside and may hold anything.
  std::string message = "the environment variable " + std::string(row.variable) + " is `";
  text::append_escaped(message, value, '`');
  message += '`';
  return message;
}

HarnessError variable_error(const OptionRow& row, std::string_view value,
                            std::string_view expected) {
  return HarnessError::usage(variable_is(row, value) + "; it should be " + std::string(expected));
}

}  // namespace kiv::harness::detail
