// The harness reference's tables of options and of environment variables
// (docs/harness-reference.md) say what the option table says, so that
// neither can change without the other.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "authoring/child_call_request.h"
#include "config/option_table.h"
#include "config/options.h"

namespace {

using kiv::harness::detail::option_table;
using kiv::harness::detail::OptionRow;

std::string reference() {
  std::ifstream file(KIV_HARNESS_REFERENCE);
  if (!file) ADD_FAILURE() << "cannot read " << KIV_HARNESS_REFERENCE;
  return {std::istreambuf_iterator<char>(file), {}};
}

// The lines of the first table after the line `heading`.
std::vector<std::string> table_after(const std::string& text, std::string_view heading) {
  std::vector<std::string> lines;
  std::size_t at = text.find("\n" + std::string(heading) + "\n");
  if (at == std::string::npos) return lines;
  at = text.find("\n|", at);
  while (at != std::string::npos && text.compare(at, 2, "\n|") == 0) {
    const std::size_t end = text.find('\n', at + 1);
    lines.push_back(text.substr(at + 1, end - at - 1));
    at = end;
  }
  return lines;
}

// The cells of a table line, split at the pipes that are not escaped.
std::vector<std::string> cells_of(std::string_view line) {
  std::vector<std::string> cells;
  std::string cell;
  for (std::size_t i = 1; i < line.size(); ++i) {
    if (line[i] == '|' && line[i - 1] != '\\') {
      const std::size_t first = cell.find_first_not_of(' ');
      cells.push_back(first == std::string::npos
                          ? ""
                          : cell.substr(first, cell.find_last_not_of(' ') - first + 1));
      cell.clear();
    } else {
      cell += line[i];
    }
  }
  return cells;
}

// A pipe inside a cell, even in code, would end the cell.
std::string escape_pipes(std::string_view text) {
  std::string escaped;
  for (const char character : text) {
    if (character == '|') escaped += '\\';
    escaped += character;
  }
  return escaped;
}

std::string code(std::string_view text) {
  return "`" + escape_pipes(text) + "`";
}

std::string option_cell(const OptionRow& row) {
  std::string cell;
  const std::string value = row.value_name.empty() ? "" : " " + std::string(row.value_name);
  if (row.short_name != '\0') {
    cell = code(std::string("-") + row.short_name + (row.long_name.empty() ? value : ""));
  }
  if (!row.long_name.empty()) {
    if (!cell.empty()) cell += ", ";
    cell += code("--" + std::string(row.long_name) + value);
  }
  return cell;
}

std::string variable_cell(const OptionRow& row) {
  return row.variable.empty() ? "" : code(row.variable);
}

std::string unstable_cell(const OptionRow& row) {
  return row.unstable ? "yes" : "";
}

// The help in one line, its indented lines joined to the first.
std::string help_cell(const OptionRow& row) {
  std::string cell;
  std::string_view help = row.help;
  while (!help.empty()) {
    const std::size_t end = help.find('\n');
    std::string_view line = help.substr(0, end);
    line.remove_prefix(std::min(line.find_first_not_of(' '), line.size()));
    if (!cell.empty()) cell += ' ';
    cell += line;
    help.remove_prefix(end == std::string_view::npos ? help.size() : end + 1);
  }
  return escape_pipes(cell);
}

std::string line_of(const std::vector<std::string>& cells) {
  std::string line = "|";
  for (const std::string& cell : cells) line += " " + cell + " |";
  return line;
}

TEST(Readme, TheOptionTableIsTheOptionRows) {
  std::string expected =
      "| Option | Variable | Unstable | What it does |\n"
      "|---|---|---|---|\n";
  for (const OptionRow* row : option_table) {
    if (!row->has_option() || !row->listed) continue;
    expected +=
        line_of({option_cell(*row), variable_cell(*row), unstable_cell(*row), help_cell(*row)}) +
        "\n";
  }
  std::string found;
  for (const std::string& line : table_after(reference(), "## Command line")) found += line + "\n";
  EXPECT_EQ(found, expected);
}

TEST(Readme, TheVariableTableNamesEachVariableWithItsOptionAndMark) {
  std::vector<std::string> expected;
  // A variable's option and unstable mark.
  std::map<std::string, std::pair<std::string, std::string>> marks;
  for (const OptionRow* row : option_table) {
    if (row->variable.empty()) continue;
    expected.emplace_back(row->variable);
    marks[expected.back()] = {option_cell(*row), unstable_cell(*row)};
  }
  // The front door's own, read before anything else: never the user's.
  expected.emplace_back(kiv::harness::detail::child_call_variable);
  marks[expected.back()] = {"", ""};

  const std::vector<std::string> lines = table_after(reference(), "## Environment variables");
  ASSERT_GE(lines.size(), 2u);
  EXPECT_EQ(cells_of(lines[0]),
            (std::vector<std::string>{"Variable", "Option", "Unstable", "Effect"}));
  std::vector<std::string> found;
  for (std::size_t i = 2; i < lines.size(); ++i) {
    const std::vector<std::string> cells = cells_of(lines[i]);
    ASSERT_EQ(cells.size(), 4u) << lines[i];
    // A line may name several variables that share their option and mark.
    std::string_view names = cells[0];
    while (!names.empty()) {
      const std::size_t comma = names.find(", ");
      const std::string_view name = names.substr(0, comma);
      names.remove_prefix(comma == std::string_view::npos ? names.size() : comma + 2);
      ASSERT_TRUE(name.size() > 2 && name.front() == '`' && name.back() == '`') << lines[i];
      found.emplace_back(name.substr(1, name.size() - 2));
      const auto mark = marks.find(found.back());
      if (mark == marks.end()) continue;
      EXPECT_EQ(cells[1], mark->second.first) << lines[i];
      EXPECT_EQ(cells[2], mark->second.second) << lines[i];
    }
  }
  EXPECT_EQ(found, expected);
}

// A variable the reference's text or --help names is one the harness reads.
TEST(Readme, EveryVariableTheTextsNameIsARow) {
  std::set<std::string> known{kiv::harness::detail::child_call_variable};
  for (const OptionRow* row : option_table) known.emplace(row->variable);
  for (const std::string& text : {reference(), kiv::harness::detail::help_text("selftest")}) {
    for (std::size_t at = text.find("KIV_TEST_"); at != std::string::npos;
         at = text.find("KIV_TEST_", at + 1)) {
      std::size_t end = at;
      while (end < text.size() &&
             (std::isupper(static_cast<unsigned char>(text[end])) || text[end] == '_'))
        ++end;
      const std::string name = text.substr(at, end - at);
      // "the `KIV_TEST_` variables" speaks of them all.
      if (name == "KIV_TEST_") continue;
      EXPECT_TRUE(known.contains(name)) << name;
    }
  }
}

}  // namespace
