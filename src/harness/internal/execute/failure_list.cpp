/*
 * Packs a case's failures into one length-prefixed text and unpacks it again. The encoder stops
 * early enough to leave space for a closing failure that counts the rest. The decoder eats its
 * view from the front and, at the first header or size that does not hold up, adds a failure
 * saying so and stops.
 */
#include "execute/failure_list.h"

#include <charconv>
#include <cstddef>

namespace kiv::harness::detail {
namespace {

// A decimal size ending in `end`, taken from the front of `text`.
bool take_size(std::string_view& text, char end, std::size_t& size) {
  const auto [after, error] = std::from_chars(text.data(), text.data() + text.size(), size);
  // Digits may run to the last byte, so the end is checked before `after` is read.
  if (error != std::errc{} || after == text.data() + text.size() || *after != end) return false;
  text.remove_prefix(static_cast<std::size_t>(after - text.data()) + 1);
  return true;
}

void append_failure(std::string& text, const CaseFailure& failure) {
  text +=
      std::to_string(failure.location.size()) + " " + std::to_string(failure.message.size()) + "\n";
  text += failure.location;
  text += failure.message;
}

// Room kept for the failure that tells of those left out.
constexpr std::size_t left_out_room = 256;

}  // namespace

std::string encoded_failures(const std::vector<CaseFailure>& failures, std::size_t limit) {
  std::string text;
  for (std::size_t i = 0; i < failures.size(); ++i) {
    const CaseFailure& failure = failures[i];
    // Two sizes of at most 20 digits, a space and a newline.
    const std::size_t size = 42 + failure.location.size() + failure.message.size();
    // With a limit of 1000 the bound is 744: a first failure of 10 and 700 bytes counts as 752 and
    // is left out.
    if (text.size() + size > limit - left_out_room) {
      // Failure i is among those left out: stopping at i = 3 of 5 says 2.
      append_failure(text, {"", "... (" + std::to_string(failures.size() - i) +
                                    " more failures, left out: the process modes keep 1 MiB "
                                    "of a case's failures one by one)"});
      break;
    }
    append_failure(text, failure);
  }
  return text;
}

std::vector<CaseFailure> decoded_failures(std::string_view text) {
  std::vector<CaseFailure> failures;
  while (!text.empty()) {
    std::size_t location_size = 0;
    std::size_t message_size = 0;
    // Compared with what remains after the location, since a sum of the two sizes could wrap.
    if (!take_size(text, ' ', location_size) || !take_size(text, '\n', message_size) ||
        location_size > text.size() || message_size > text.size() - location_size) {
      failures.push_back({"", "... (the rest of the failures could not be read back)"});
      break;
    }
    failures.push_back({std::string(text.substr(0, location_size)),
                        std::string(text.substr(location_size, message_size))});
    text.remove_prefix(location_size + message_size);
  }
  return failures;
}

}  // namespace kiv::harness::detail
