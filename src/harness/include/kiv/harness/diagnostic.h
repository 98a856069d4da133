// The diagnostic text form of values, as failure messages show them.
//
// Customisation point: for a type of your own, declare in its namespace
//
//   void append_diagnostic(std::string& out, const MyType& value);
//
// and argument-dependent lookup finds it, also inside optionals and vectors.
// Built in: texts and chars (quoted by the text core's one rule: \" \\ \t
// \r \n \0 escaped, other characters that do not print as \u{hex}, UTF-8
// kept and invalid bytes as \xNN), bool, integers, floating-point values,
// std::filesystem::path,
// std::optional (None / Some(x)), std::nullopt, std::vector ([a, b]) and
// enumerations (their number).
#pragma once

#include <concepts>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace kiv::harness {

template <class T>
concept DiagnosticInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                            !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                            !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

void append_diagnostic(std::string& out, std::string_view text);
void append_diagnostic(std::string& out, const std::string& text);
void append_diagnostic(std::string& out, const char* text);
void append_diagnostic(std::string& out, char character);
void append_diagnostic(std::string& out, bool value);
void append_diagnostic(std::string& out, long long value);
void append_diagnostic(std::string& out, unsigned long long value);
// The shortest text that reads back as the same value: 0.1, 1e-09, inf, nan.
void append_diagnostic(std::string& out, float value);
void append_diagnostic(std::string& out, double value);
void append_diagnostic(std::string& out, long double value);
void append_diagnostic(std::string& out, const std::filesystem::path& path);
void append_diagnostic(std::string& out, std::nullopt_t);

template <DiagnosticInteger T>
void append_diagnostic(std::string& out, T value);
// An enumeration without a diagnostic of its own shows its number.
template <class T>
requires std::is_enum_v<T>
void append_diagnostic(std::string& out, T value);
template <class T>
void append_diagnostic(std::string& out, const std::optional<T>& value);
template <class T, class Allocator>
void append_diagnostic(std::string& out, const std::vector<T, Allocator>& values);

template <DiagnosticInteger T>
void append_diagnostic(std::string& out, T value) {
  if constexpr (std::is_signed_v<T>) {
    append_diagnostic(out, static_cast<long long>(value));
  } else {
    append_diagnostic(out, static_cast<unsigned long long>(value));
  }
}

template <class T>
requires std::is_enum_v<T>
void append_diagnostic(std::string& out, T value) {
  append_diagnostic(out, static_cast<std::underlying_type_t<T>>(value));
}

template <class T>
void append_diagnostic(std::string& out, const std::optional<T>& value) {
  if (!value) {
    out += "None";
    return;
  }
  out += "Some(";
  append_diagnostic(out, *value);
  out += ')';
}

template <class T, class Allocator>
void append_diagnostic(std::string& out, const std::vector<T, Allocator>& values) {
  out += '[';
  const char* separator = "";
  for (const auto& value : values) {
    out += separator;
    append_diagnostic(out, value);
    separator = ", ";
  }
  out += ']';
}

template <class T>
std::string diagnostic(const T& value) {
  std::string out;
  append_diagnostic(out, value);
  return out;
}

}  // namespace kiv::harness
