/*
 * Goes through the registered cases in order and words a message for the first one whose tags are
 * refused, or returns nothing.
 */
#include "authoring/case_tags.h"

#include <algorithm>

#include "kiv/text/quote.h"

namespace kiv::harness::detail {

bool is_tag_text(std::string_view tag) {
  // Compared by ASCII ranges, so the answer does not depend on the locale and a byte above 127 is
  // refused.
  const auto allowed = [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
           c == '-' || c == '.' || c == ':' || c == '/' || c == '+';
  };
  return !tag.empty() && std::all_of(tag.begin(), tag.end(), allowed);
}

std::optional<std::string> find_tag_problem(std::span<const TestCase> registry) {
  for (const TestCase& test : registry) {
    const std::string named = "the case `" + text::escaped(test.name, '`') + "`";
    // Looked at before the tags themselves, so a case with both problems is reported for its
    // count.
    if (test.tags.too_many) {
      return named + " has more than " + std::to_string(CaseTags::capacity) + " tags";
    }
    for (const std::string_view tag : test.tags.view()) {
      if (!is_tag_text(tag)) {
        return named + " has the tag `" + text::escaped(tag, '`') +
               "`; a tag is a non-empty run of letters, digits and `_ - . : / +`";
      }
    }
  }
  return std::nullopt;
}

}  // namespace kiv::harness::detail
