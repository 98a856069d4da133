/*
 * Both helpers return a new string and leave their input untouched; filling a template chains four
 * replacements, each run over the result of the one before.
 */
#include "generate/text_template.h"

#include <string>
#include <string_view>

namespace kiv::argparse::detail {

std::string replace_all(std::string_view text, std::string_view from, std::string_view to) {
  std::string out;
  out.reserve(text.size());
  std::size_t at = 0;
  for (std::size_t hit = text.find(from); hit != std::string_view::npos;
       hit = text.find(from, at)) {
    out.append(text.substr(at, hit - at));
    out.append(to);
    // The search resumes after the match, so `to` is not searched again. `from` must not be empty,
    // or `at` would not advance.
    at = hit + from.size();
  }
  out.append(text.substr(at));
  return out;
}

std::string one_line(std::string_view text) {
  std::string line(text);
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = ' ';
  return line;
}

std::string ScriptNames::fill(std::string_view text) const {
  return replace_all(
      replace_all(replace_all(replace_all(text, "@F@", function), "@P@", program), "@N@", name),
      "@V@", variable);
}

}  // namespace kiv::argparse::detail
