#include "kiv/harness/diagnostic.h"

#include <charconv>
#include <cstdio>

#include "escaping/utf8.h"

namespace harness {
namespace {

void append_hex_escape(std::string& out, const char* prefix, unsigned long value) {
  char digits[16];
  const int length = std::snprintf(digits, sizeof digits, "%lx", value);
  out += prefix;
  out.append(digits, static_cast<std::size_t>(length));
  out += '}';
}

// One character of a quoted text or char; `quote` is the delimiter that
// needs a backslash.
void append_escaped_ascii(std::string& out, unsigned char byte, char quote) {
  switch (byte) {
    case '\\':
      out += "\\\\";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\0':
      out += "\\0";
      return;
    default:
      break;
  }
  if (byte == static_cast<unsigned char>(quote)) {
    out += '\\';
    out += quote;
  } else if (byte < 0x20 || byte == 0x7F) {
    append_hex_escape(out, "\\u{", byte);
  } else {
    out += static_cast<char>(byte);
  }
}

template <class Integer>
void append_decimal(std::string& out, Integer value) {
  char digits[24];
  const auto result = std::to_chars(digits, digits + sizeof digits, value);
  out.append(digits, result.ptr);
}

}  // namespace

void append_diagnostic(std::string& out, std::string_view text) {
  out += '"';
  std::size_t at = 0;
  while (at < text.size()) {
    const Utf8Step step = decode_utf8(text, at);
    if (!step.valid) {
      append_hex_escape(out, "\\x{", static_cast<unsigned char>(text[at]));
      at += 1;
      continue;
    }
    if (step.code_point < 0x80) {
      append_escaped_ascii(out, static_cast<unsigned char>(step.code_point), '"');
    } else if (step.code_point < 0xA0) {
      append_hex_escape(out, "\\u{", step.code_point);  // C1 controls
    } else {
      out.append(text.substr(at, step.length));
    }
    at += step.length;
  }
  out += '"';
}

void append_diagnostic(std::string& out, const std::string& text) {
  append_diagnostic(out, std::string_view{text});
}

void append_diagnostic(std::string& out, const char* text) {
  append_diagnostic(out, std::string_view{text});
}

void append_diagnostic(std::string& out, char character) {
  out += '\'';
  const auto byte = static_cast<unsigned char>(character);
  if (byte >= 0x80) {
    append_hex_escape(out, "\\x{", byte);
  } else {
    append_escaped_ascii(out, byte, '\'');
  }
  out += '\'';
}

void append_diagnostic(std::string& out, bool value) {
  out += value ? "true" : "false";
}

void append_diagnostic(std::string& out, long long value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, unsigned long long value) {
  append_decimal(out, value);
}

void append_diagnostic(std::string& out, const std::filesystem::path& path) {
  append_diagnostic(out, std::string_view{path.native()});
}

void append_diagnostic(std::string& out, std::nullopt_t) {
  out += "None";
}

}  // namespace harness
