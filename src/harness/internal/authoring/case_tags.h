// The run's check of every case's tags (CaseTags in kiv/harness/test_case.h):
// a tag is a word that a filter expression, a JUnit property and a CTest
// label carry as it is.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "kiv/harness/test_case.h"

namespace kiv::harness::detail {

// Whether `tag` is a non-empty run of letters, digits and `_ - . : / +`.
bool is_tag_text(std::string_view tag);

// What is wrong with the first case whose tags are refused, naming it and
// the tag: one that is not a tag's text, or more tags than a case takes.
std::optional<std::string> find_tag_problem(std::span<const TestCase> registry);

}  // namespace kiv::harness::detail
