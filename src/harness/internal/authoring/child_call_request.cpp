/*
 * Writes a child-call request as a single text and reads it back, giving nothing when a field is
 * missing or malformed. It also holds two pieces of process-wide state: the flag that requests are
 * answered, and the pointer to the awaited call. That pointer is stored as given and not owned, so
 * the AwaitedCall must outlive its use through awaited_call.
 */
#include "authoring/child_call_request.h"

#include <atomic>
#include <charconv>
#include <utility>
#include <vector>

namespace kiv::harness::detail {
namespace {

constexpr char hex_digits[] = "0123456789abcdef";

std::atomic<bool> answered{false};
AwaitedCall* awaited = nullptr;

// A decimal number that fills `text`, and fits `Number`.
template <class Number>
std::optional<Number> number_of(std::string_view text) {
  Number value{};
  // from_chars would accept a minus sign for a signed type, so the first character must be a
  // digit; a descriptor left at -1 is thus refused.
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

int hex_value(char digit) {
  if (digit >= '0' && digit <= '9') return digit - '0';
  if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
  return -1;
}

}  // namespace

std::string encode_child_call(const ChildCallRequest& request) {
  std::string text = std::to_string(request.call) + ":" + std::to_string(request.record) + ":" +
                     std::to_string(request.out) + ":" + std::to_string(request.err) + ":";
  for (const char byte : request.case_name) {
    // Taken as unsigned, since a negative char would shift to a negative index; the byte 0xe9 is
    // written as "e9".
    const auto value = static_cast<unsigned char>(byte);
    text += hex_digits[value >> 4];
    text += hex_digits[value & 0xf];
  }
  if (!request.sections.empty()) text += ":" + encode_section_steps(request.sections);
  return text;
}

std::optional<ChildCallRequest> decode_child_call(std::string_view text) {
  std::vector<std::string_view> fields;
  for (std::size_t field = 0; field < 4; ++field) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos) return std::nullopt;
    fields.push_back(text.substr(0, colon));
    text.remove_prefix(colon + 1);
  }
  const auto call = number_of<std::uint32_t>(fields[0]);
  const auto record = number_of<int>(fields[1]);
  const auto out = number_of<int>(fields[2]);
  const auto err = number_of<int>(fields[3]);
  std::vector<SectionStep> sections;
  // Hexadecimal holds no colon, so the first one left ends the name, and what follows goes whole
  // to decode_section_steps. A colon with no sections after it is refused, as encode_child_call
  // writes none for an empty list.
  if (const std::size_t colon = text.find(':'); colon != std::string_view::npos) {
    if (!decode_section_steps(text.substr(colon + 1), sections) || sections.empty()) {
      return std::nullopt;
    }
    text = text.substr(0, colon);
  }
  if (!call || *call == 0 || !record || !out || !err || text.empty() || text.size() % 2 != 0) {
    return std::nullopt;
  }
  ChildCallRequest request{{}, *call, *record, *out, *err, std::move(sections)};
  for (std::size_t at = 0; at < text.size(); at += 2) {
    const int high = hex_value(text[at]);
    const int low = hex_value(text[at + 1]);
    if (high < 0 || low < 0) return std::nullopt;
    // The high digit comes first: '4' and '1' give 4 << 4 | 1 = 65, the letter A.
    request.case_name += static_cast<char>(high << 4 | low);
  }
  return request;
}

void note_requests_answered() {
  answered.store(true, std::memory_order_relaxed);
}

bool requests_answered() {
  return answered.load(std::memory_order_relaxed);
}

void await_call(AwaitedCall* call) {
  awaited = call;
}

AwaitedCall* awaited_call() {
  return awaited;
}

}  // namespace kiv::harness::detail
