// The table of characters that do not print, held to the Unicode data files
// in KIV_UNICODE_DATA_DIR (Debian's unicode-data package). Without them the
// case says it is skipped and passes, which CTest reports as a skip (see
// CMakeLists.txt), or fails when KIV_REQUIRE_TOOLS is set, as CI sets it.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kiv/harness.h"
#include "kiv/text/quote.h"
#include "kiv/text/utf8.h"

namespace {

constexpr char32_t kLastCodePoint = 0x10ffff;

// Indexed by code point.
using CodePointSet = std::vector<bool>;

std::filesystem::path data_file(std::string_view name) {
  return std::filesystem::path(KIV_UNICODE_DATA_DIR) / name;
}

std::string hex(char32_t code_point) {
  char digits[16];
  std::snprintf(digits, sizeof digits, "U+%04X", static_cast<unsigned>(code_point));
  return digits;
}

// The fields of a data line, without its comment, each trimmed.
std::vector<std::string_view> fields_of(std::string_view line) {
  line = line.substr(0, line.find('#'));
  std::vector<std::string_view> fields;
  while (!line.empty()) {
    const std::size_t end = line.find(';');
    std::string_view field = line.substr(0, end);
    const std::size_t first = field.find_first_not_of(' ');
    field = first == std::string_view::npos
                ? std::string_view()
                : field.substr(first, field.find_last_not_of(' ') - first + 1);
    fields.push_back(field);
    if (end == std::string_view::npos) break;
    line.remove_prefix(end + 1);
  }
  return fields;
}

char32_t code_point_of(std::string_view digits) {
  return static_cast<char32_t>(std::stoul(std::string(digits), nullptr, 16));
}

// Marks the code points that a file such as DerivedCoreProperties.txt
// gives `property` ("0600..0605 ; Prepended_Concatenation_Mark").
void mark_property(CodePointSet& set, std::string_view file, std::string_view property) {
  const kiv::harness::Context file_context("file", file);
  std::ifstream in(data_file(file));
  std::size_t marked = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() < 2 || fields[1] != property) continue;
    const std::size_t dots = fields[0].find("..");
    const char32_t first = code_point_of(fields[0].substr(0, dots));
    const char32_t last =
        dots == std::string_view::npos ? first : code_point_of(fields[0].substr(dots + 2));
    for (char32_t code_point = first; code_point <= last; ++code_point) set[code_point] = true;
    ++marked;
  }
  const kiv::harness::Context what("holds no", property);
  kiv::harness::require_ne(marked, 0u);
}

// Marks the code points of UnicodeData.txt whose general category is one
// of `categories`; a range there is a "<..., First>" line and a
// "<..., Last>" line.
void mark_categories(CodePointSet& set, std::initializer_list<std::string_view> categories) {
  std::ifstream in(data_file("UnicodeData.txt"));
  std::size_t marked = 0;
  char32_t range_first = 0;
  for (std::string line; std::getline(in, line);) {
    const std::vector<std::string_view> fields = fields_of(line);
    if (fields.size() < 3) continue;
    bool wanted = false;
    for (const std::string_view category : categories) wanted = wanted || fields[2] == category;
    if (!wanted) continue;
    const char32_t code_point = code_point_of(fields[0]);
    if (fields[1].ends_with(", First>")) {
      range_first = code_point;
      continue;
    }
    const char32_t first = fields[1].ends_with(", Last>") ? range_first : code_point;
    for (char32_t marking = first; marking <= code_point; ++marking) set[marking] = true;
    ++marked;
  }
  const kiv::harness::Context what("UnicodeData.txt holds none of the categories");
  kiv::harness::require_ne(marked, 0u);
}

// True when every data file is there. A missing one skips the case: it
// writes "skipped: " and why, which CTest takes for a skip; with
// KIV_REQUIRE_TOOLS set it stops the case instead.
bool data_files_present() {
  for (const char* name : {"DerivedCoreProperties.txt", "PropList.txt", "UnicodeData.txt"}) {
    if (std::filesystem::is_regular_file(data_file(name))) continue;
    const std::string missing = data_file(name).string() + " is missing (package unicode-data)";
    const char* required = std::getenv("KIV_REQUIRE_TOOLS");
    if (required != nullptr && *required != '\0') {
      kiv::harness::fail(missing + ", and KIV_REQUIRE_TOOLS is set");
    }
    std::cout << "skipped: " << missing << "\n";
    return false;
  }
  return true;
}

// Every code point is checked: each one the data lists must be escaped,
// and every other one (the backslash aside) must be kept as it is, so that
// a range that reaches too far shows as well as one that falls short.
const kiv::harness::Registered exactly = kiv::harness::test(
    "unicode_data::the_escaped_characters_are_exactly_those_that_do_not_print", [] {
      if (!data_files_present()) return;
      CodePointSet not_printing(kLastCodePoint + 1);
      mark_property(not_printing, "DerivedCoreProperties.txt", "Default_Ignorable_Code_Point");
      mark_property(not_printing, "PropList.txt", "Noncharacter_Code_Point");
      mark_categories(not_printing, {"Cc", "Cf", "Zl", "Zp", "Co"});
      not_printing[0x2800] = true;  // braille pattern blank

      // Wrong code points, gathered into ranges so that a fault reads as one line.
      std::vector<std::pair<char32_t, char32_t>> wrong;
      for (char32_t code_point = 0; code_point <= kLastCodePoint; ++code_point) {
        if (code_point >= 0xd800 && code_point <= 0xdfff) continue;  // surrogates are not text
        std::string raw;
        kiv::text::append_utf8(raw, code_point);
        const bool kept = kiv::text::escaped(raw) == raw;
        const bool right = code_point == '\\' || kept != not_printing[code_point];
        if (right) continue;
        if (!wrong.empty() && wrong.back().second + 1 == code_point) {
          wrong.back().second = code_point;
        } else {
          wrong.emplace_back(code_point, code_point);
        }
      }
      for (const auto& [first, last] : wrong) {
        kiv::harness::add_failure(
            hex(first) + ".." + hex(last) +
            (not_printing[first] ? " do not print but are kept" : " print but are escaped"));
      }
    });

}  // namespace
