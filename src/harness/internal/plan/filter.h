// Which case names the command line selects: the free arguments (filters)
// and the --skip texts, matched as substrings or, with --exact, whole.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kiv::harness::detail {

class Filter {
 public:
  Filter(std::vector<std::string> filters, std::vector<std::string> skips, bool exact);

  // Selected by at least one filter (every name when there are none) and
  // dropped by no skip text.
  bool matches(std::string_view name) const;

 private:
  bool hits(std::string_view name, const std::string& text) const;

  std::vector<std::string> filters_;
  std::vector<std::string> skips_;
  bool exact_;
};

}  // namespace kiv::harness::detail
