/*
 * Writes UTF-8, either from a single code point or by copying bytes and replacing what does not
 * decode.
 */
#include "kiv/text/utf8.h"

#include "encoding/units.h"

namespace kiv::text {

void append_utf8(std::string& out, char32_t code_point) {
  const auto put = [&](char32_t bits) {
    out += static_cast<char>(static_cast<unsigned char>(bits));
  };
  // This comes before the length is chosen; a surrogate would otherwise be written as three bytes
  // that decode_utf8 rejects.
  if ((code_point >= 0xD800 && code_point <= 0xDFFF) || code_point > 0x10FFFF) {
    code_point = U'\uFFFD';
  }
  if (code_point < 0x80) {
    put(code_point);
  } else if (code_point < 0x800) {
    put(0xC0 | (code_point >> 6));
    put(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    // Four, six and six bits: U+20AC gives E2 82 AC.
    put(0xE0 | (code_point >> 12));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  } else {
    put(0xF0 | (code_point >> 18));
    put(0x80 | ((code_point >> 12) & 0x3F));
    put(0x80 | ((code_point >> 6) & 0x3F));
    put(0x80 | (code_point & 0x3F));
  }
}

void append_lossy_utf8(std::string& out, std::string_view bytes) {
  detail::append_encoded(out, bytes, [](const detail::Unit& unit) {
    return unit.valid ? detail::as_is() : detail::replaced_by(detail::kReplacement);
  });
}

}  // namespace kiv::text
