/*
 * Builds the help text from the option table in two passes: the first measures the widest label,
 * the second prints each label padded to that width with its help beside it. The second pass also
 * collects the names of unstable options, which end up in a closing paragraph wrapped word by
 * word. Variable names in the prose come from the rows.
 */
#include <algorithm>
#include <vector>

#include "config/formats.h"
#include "config/option_table.h"
#include "config/options.h"
#include "config/unstable_mode.h"
#include "kiv/text/quote.h"

namespace kiv::harness::detail {
namespace {

// "  -h, --help", "      --logfile PATH", "  -Z unstable-options".
std::string label_of(const OptionRow& row) {
  // Four spaces stand in for "  -h", and below "  --" for ", --", so long names start in the same
  // column with or without a short one.
  std::string label = row.short_name != '\0' ? std::string("  -") + row.short_name : "    ";
  if (!row.long_name.empty()) {
    label += row.short_name != '\0' ? ", --" : "  --";
    label += row.long_name;
  }
  if (!row.value_name.empty()) {
    label += ' ';
    label += row.value_name;
  }
  return label;
}

// Both passes of help_text must use this test: a row printed but not measured could have its label
// cut by the resize.
bool in_help(const OptionRow& row) {
  return row.has_option() && row.listed;
}

}  // namespace

std::string help_text(std::string_view program) {
  std::size_t width = 0;
  for (const OptionRow* row : option_table) {
    if (in_help(*row)) width = std::max(width, label_of(*row).size());
  }
  // Leaves three spaces between the widest label and its help.
  width += 3;

  std::string text = "Usage: " + text::escaped(program) + " [OPTIONS] [FILTERS...]\n\nOptions:\n";
  std::vector<std::string> unstable_words;
  for (const OptionRow* row : option_table) {
    if (!in_help(*row)) continue;
    std::string label = label_of(*row);
    label.resize(width, ' ');
    text += label;
    std::string_view help = row->help;
    // Help may span several lines, as the text made from a ChoiceSet does; each line after the
    // first is indented to the help column.
    for (std::size_t end = help.find('\n'); end != std::string_view::npos; end = help.find('\n')) {
      text.append(help.substr(0, end));
      text += '\n';
      text.append(width, ' ');
      help.remove_prefix(end + 1);
    }
    text.append(help);
    text += '\n';
    // The comma belongs to the word, so wrapping cannot part the two.
    if (row->unstable) unstable_words.push_back(dashed_name(*row) + ",");
  }
  text +=
      "\n"
      "The FILTERS select the tests whose names contain at least one of them (with\n"
      "--exact: equal one of them); without FILTERS every test is selected.\n"
      "\n"
      "All tests run in parallel, as many at a time as --test-threads says (else the\n" +
      std::string(option_rows::test_threads.variable) +
      " environment variable, else the number of processors); with\n"
      "--test-threads 1 they run one after another.\n"
      "\n"
      "A test still running after " +
      std::string(option_rows::case_timeout.variable) +
      " seconds, or after its own timeout,\n"
      "fails as timed out (thread mode cannot stop it: the run ends there); one still\n"
      "running after " +
      std::string(option_rows::slow_after.variable) +
      " seconds (default 60) beside others gets a line.\n"
      "\n"
      "Tests run in alphabetical order of their names unless shuffled.\n"
      "\n"
      "The standard output and standard error of each test are captured and shown only\n"
      "for failed tests (and with --show-output for passed ones); --no-capture, or\n" +
      std::string(option_rows::no_capture.variable) +
      " set to anything but 0, turns capture off.\n"
      "\n";
  // The unstable options, wrapped at 80 columns.
  // "and the json, junit and tap formats.": the formats marked unstable.
  std::vector<std::string_view> unstable_formats;
  for (const FormatRow& row : formats.rows) {
    if (row.unstable) unstable_formats.push_back(row.word);
  }
  if (!unstable_formats.empty()) {
    unstable_words.emplace_back("and");
    unstable_words.emplace_back("the");
    // The last two names take no comma. With three formats, the first gets one, the second is
    // followed by "and", and the third by "formats."
    for (std::size_t i = 0; i < unstable_formats.size(); ++i) {
      const bool last = i + 1 == unstable_formats.size();
      if (i > 0 && last) unstable_words.emplace_back("and");
      unstable_words.push_back(std::string(unstable_formats[i]) +
                               (last || i + 2 == unstable_formats.size() ? "" : ","));
    }
    unstable_words.emplace_back(unstable_formats.size() == 1 ? "format." : "formats.");
  }
  std::string line = "Unstable (need " + unstable_switch() + "):";
  for (const std::string& word : unstable_words) {
    // The 1 is the space before the word: a line of 75 takes a word of 4 and reaches 80, but a
    // word of 5 starts the next line, without a leading space.
    if (line.size() + 1 + word.size() > 80) {
      text += line + "\n";
      line.clear();
    } else {
      line += ' ';
    }
    line += word;
  }
  // The loop writes a line only when the next word overflows it, so the last one is still pending
  // here.
  text += line + "\n";
  return text;
}

}  // namespace kiv::harness::detail
