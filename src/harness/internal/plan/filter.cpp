/*
 * Decides whether a case name is selected, testing the filters first and then the skip texts with
 * one shared comparison.
 */
#include "plan/filter.h"

#include <algorithm>
#include <utility>

namespace kiv::harness::detail {

Filter::Filter(std::vector<std::string> filters, std::vector<std::string> skips, bool exact)
    : filters_(std::move(filters)), skips_(std::move(skips)), exact_(exact) {}

bool Filter::hits(std::string_view name, const std::string& text) const {
  return exact_ ? name == text : name.find(text) != std::string_view::npos;
}

bool Filter::matches(std::string_view name) const {
  const auto hit = [&](const std::string& text) { return hits(name, text); };
  const bool selected = filters_.empty() || std::any_of(filters_.begin(), filters_.end(), hit);
  // A skip text outweighs a filter: with filter `net` and skip `slow`, `net_slow` is dropped.
  return selected && std::none_of(skips_.begin(), skips_.end(), hit);
}

}  // namespace kiv::harness::detail
