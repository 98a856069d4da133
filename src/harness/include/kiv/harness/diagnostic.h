// The diagnostic text form of values, as failure messages show them.
//
// kiv::harness::diagnostic(value) is that text; append_diagnostic(out,
// value) appends it. Every value has one: a value is shown by the first of
// these that applies to its type.
//
// 1. Your own form. Declare in the type's namespace
//
//      void append_diagnostic(std::string& out, const MyType& value);
//
//    and argument-dependent lookup finds it wherever a MyType is shown:
//    alone, in a container, optional, tuple or variant, and for a type
//    derived from MyType. Inside it, kiv::harness::append_diagnostic(out,
//    part) shows a part by these same rules.
// 2. The language's own types, and the standard types that also have an
//    operator<<, in a form of their own (a text stays quoted whatever its
//    operator<< writes):
//    - texts, quoted by the text core's one rule (\" \\ \t \r \n \0
//      escaped, other characters that do not print as \u{hex}, UTF-8 kept,
//      invalid bytes as \xNN): std::string, std::string_view, anything that
//      converts to std::string_view, char arrays (up to the first NUL) and
//      char pointers (nullptr when null); texts of the other character
//      types likewise, char8_t as UTF-8, char16_t, char32_t and wchar_t
//      converted to it (a unit that is no character as \u{hex});
//    - chars quoted, 'x' '\n' '\xff'; the other character types by their
//      code point, 'é'; bool; integers (std::uint8_t too) in decimal;
//      floating-point values in the shortest text that reads back: 0.1,
//      1e-09, inf, nan;
//    - pointers, std::unique_ptr and std::shared_ptr: the address,
//      0x7ffc0e1a2c40, or nullptr (char pointers are texts, above);
//    - std::byte in hex, 0x2a; std::filesystem::path, its native text
//      quoted;
//    - std::chrono::duration, its count and unit: 250ms 3s 5min 2h 1d 10ns
//      7us, any other period as a ratio: 3[1/7]s, 2[5]s.
// 3. operator<< to a std::ostream: a class type's (found as `stream <<
//    value` finds it), or an enumeration's own, taking a std::ostream&.
//    What it writes is escaped as texts are, without quotes, so it cannot
//    move the terminal; the stream starts in the classic locale. This
//    header includes <iosfwd> alone: the operator needs to be declared
//    where the value is shown, and defined anywhere.
// 4. The remaining standard forms, by the shape of the type:
//    - std::optional: Some(x) or None; std::nullopt: None;
//    - enumerations: their number;
//    - sets (a key_type and no mapped_type): {a, b}; maps: {k: v, k: v};
//      any other range with begin() and end() (std::vector, std::array,
//      std::span, std::list, std::deque, ...) and C arrays: [a, b]; each
//      in its iteration order, each element by these rules;
//    - std::pair, std::tuple and other tuple-like types: (a, b);
//    - std::variant: its alternative's form; std::monostate: monostate.
// 5. Anything else: its size and bytes in hex, so that any type that
//    compares can be checked: <8-byte object 01 00 00 00 02 00 00 00>
//    (after 64 bytes, ...).
//
// This header needs no <string>, which costs a test file more to compile
// than all of the harness's own headers: <iosfwd> declares std::string (as
// libstdc++'s and libc++'s do), the forms above take it by reference, and
// the library appends every piece of text. A file that calls
// diagnostic(), which returns a std::string, includes <string> itself (a
// static assertion says so), as does a type's own append_diagnostic.
#pragma once

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "kiv/harness/value_shapes.h"

namespace kiv::harness {

template <class T>
concept DiagnosticInteger = std::integral<T> && !std::same_as<T, bool> && !std::same_as<T, char> &&
                            !std::same_as<T, wchar_t> && !std::same_as<T, char8_t> &&
                            !std::same_as<T, char16_t> && !std::same_as<T, char32_t>;

namespace detail::printing {

// Written by the library, so that no test file instantiates them.
void append_text(std::string& out, std::string_view text);
void append_text(std::string& out, std::u16string_view text);
void append_text(std::string& out, std::u32string_view text);
void append_text(std::string& out, std::wstring_view text);
void append_char(std::string& out, char character);
void append_code_point(std::string& out, char32_t code_point);
void append_number(std::string& out, long long value);
void append_number(std::string& out, unsigned long long value);
void append_number(std::string& out, float value);
void append_number(std::string& out, double value);
void append_number(std::string& out, long double value);
void append_address(std::string& out, std::uintptr_t address);
void append_byte(std::string& out, std::byte byte);
void append_duration_unit(std::string& out, std::intmax_t num, std::intmax_t den);
void append_object_bytes(std::string& out, const unsigned char* bytes, std::size_t size);
// Appends `piece` as it is: the punctuation of the forms below.
void append_plain(std::string& out, std::string_view piece);

// Streaming happens in the library, which owns the std::ostringstream; the
// writer, made where the value is shown, calls the value's operator<<.
using StreamWriter = void (*)(std::ostream& stream, const void* value);
void append_streamed(std::string& out, StreamWriter write, const void* value);

namespace own {
// Hides kiv::harness::append_diagnostic: here only argument-dependent
// lookup answers, so only a type's own form is found.
void append_diagnostic() = delete;

template <class T>
concept HasOwnForm = requires(std::string& out, const T& value) {
  append_diagnostic(out, value);
};

template <class T>
void append(std::string& out, const T& value) {
  append_diagnostic(out, value);
}
}  // namespace own

// Hides every operator<< of the enclosing namespaces: a type's own is found
// by argument-dependent lookup, the stream's members by the stream.
struct Hidden {};
void operator<<(Hidden, Hidden) = delete;

template <class T>
concept Streamable = requires(std::ostream& stream, const T& value) {
  stream << value;
};

// Converts to std::ostream& and brings no namespace std along, so an
// enumeration qualifies only with an operator<< of its own, not through
// its conversion to an integer or a char.
struct StreamProbe {
  operator std::ostream&() const;  // NOLINT(google-explicit-constructor)
};
template <class T>
concept StreamsItself = requires(const StreamProbe& probe, const T& value) {
  probe << value;
};

template <class T>
void write_to_stream(std::ostream& stream, const void* value) {
  stream << *static_cast<const T*>(value);
}

template <class Char>
void append_text_view(std::string& out, std::basic_string_view<Char> text) {
  if constexpr (std::is_same_v<Char, char8_t>) {
    append_text(out, std::string_view(reinterpret_cast<const char*>(text.data()), text.size()));
  } else {
    append_text(out, text);
  }
}

template <class T>
void append_text_of(std::string& out, const T& value) {
  using Char = typename TextUnit<T>::type;
  if constexpr (std::is_array_v<T>) {
    // Up to the first NUL, and never past the array's end.
    std::size_t length = 0;
    while (length < std::extent_v<T> && value[length] != Char{}) ++length;
    append_text_view(out, std::basic_string_view<Char>(value, length));
  } else if constexpr (std::is_pointer_v<T>) {
    if (value == nullptr) {
      append_plain(out, "nullptr");
    } else {
      append_text_view(out, std::basic_string_view<Char>(value));
    }
  } else {
    append_text_view(out, std::basic_string_view<Char>(value));
  }
}

// Hide any get and visit of the enclosing namespaces, a consumer's global
// ones too: a tuple's and a variant's are found by argument-dependent
// lookup, as a structured binding finds get.
template <std::size_t>
void get() = delete;
void visit() = delete;

template <class T>
void append_value(std::string& out, const T& value);

template <class Elements>
void append_elements(std::string& out, const Elements& elements, std::string_view open,
                     std::string_view close) {
  append_plain(out, open);
  std::string_view separator;
  for (const auto& element : elements) {
    append_plain(out, separator);
    if constexpr (MapLike<Elements>) {
      append_value(out, element.first);
      append_plain(out, ": ");
      append_value(out, element.second);
    } else {
      append_value(out, element);
    }
    separator = ", ";
  }
  append_plain(out, close);
}

template <class Tuple, std::size_t... Index>
void append_tuple(std::string& out, const Tuple& tuple, std::index_sequence<Index...> /*all*/) {
  append_plain(out, "(");
  ((append_plain(out, Index == 0 ? "" : ", "), append_value(out, get<Index>(tuple))), ...);
  append_plain(out, ")");
}

template <class T>
void append_value(std::string& out, const T& value) {
  if constexpr (own::HasOwnForm<T>) {
    own::append(out, value);
  } else if constexpr (std::is_same_v<T, bool>) {
    append_plain(out, value ? "true" : "false");
  } else if constexpr (std::is_same_v<T, std::nullptr_t>) {
    append_plain(out, "nullptr");
  } else if constexpr (std::is_same_v<T, char> || std::is_same_v<T, char8_t>) {
    append_char(out, static_cast<char>(value));
  } else if constexpr (CharacterType<T>) {
    append_code_point(out, static_cast<char32_t>(value));
  } else if constexpr (DiagnosticInteger<T>) {
    if constexpr (std::is_signed_v<T>) {
      append_number(out, static_cast<long long>(value));
    } else {
      append_number(out, static_cast<unsigned long long>(value));
    }
  } else if constexpr (std::is_floating_point_v<T>) {
    append_number(out, value);
  } else if constexpr (TextLike<T>) {
    append_text_of(out, value);
  } else if constexpr (std::is_pointer_v<T>) {
    append_address(out, reinterpret_cast<std::uintptr_t>(value));
  } else if constexpr (std::is_function_v<T>) {
    append_address(out, reinterpret_cast<std::uintptr_t>(&value));
  } else if constexpr (std::is_same_v<T, std::byte>) {
    append_byte(out, value);
  } else if constexpr (PathLike<T>) {
    append_value(out, value.native());
  } else if constexpr (DurationLike<T>) {
    append_value(out, value.count());
    append_duration_unit(out, T::period::num, T::period::den);
  } else if constexpr (SmartPointer<T>) {
    append_address(out, reinterpret_cast<std::uintptr_t>(value.get()));
  } else if constexpr ((std::is_enum_v<T> && StreamsItself<T>) ||
                       ((std::is_class_v<T> || std::is_union_v<T>)&&Streamable<T>)) {
    append_streamed(out, &write_to_stream<T>, &value);
  } else if constexpr (std::is_same_v<T, std::nullopt_t>) {
    append_plain(out, "None");
  } else if constexpr (is_optional<T>) {
    if (!value) {
      append_plain(out, "None");
    } else {
      append_plain(out, "Some(");
      append_value(out, *value);
      append_plain(out, ")");
    }
  } else if constexpr (std::is_enum_v<T>) {
    append_value(out, static_cast<std::underlying_type_t<T>>(value));
  } else if constexpr (MapLike<T> && RangeLike<T>) {
    append_elements(out, value, "{", "}");
  } else if constexpr (SetLike<T> && RangeLike<T>) {
    append_elements(out, value, "{", "}");
  } else if constexpr (RangeLike<T> || std::is_array_v<T>) {
    append_elements(out, value, "[", "]");
  } else if constexpr (VariantLike<T>) {
    if (value.valueless_by_exception()) {
      append_plain(out, "<valueless variant>");
    } else {
      visit([&out](const auto& alternative) { append_value(out, alternative); }, value);
    }
  } else if constexpr (TupleLike<T>) {
    append_tuple(out, value, std::make_index_sequence<std::tuple_size<T>::value>{});
  } else if constexpr (std::is_empty_v<T> && is_monostate<T>()) {
    append_plain(out, "monostate");
  } else {
    // Through unsigned char, which may view any object's bytes; also past
    // an operator& of the type's own.
    append_object_bytes(out, &reinterpret_cast<const unsigned char&>(value), sizeof(T));
  }
}

// A value to show, for the library to append: a function made for its
// type, and its address. The checks hand values to the library this way,
// so that building a report instantiates no std::string code here.
using Appender = void (*)(std::string& out, const void* value);
struct Shown {
  Appender append;
  const void* value;
};

template <class T>
void append_erased(std::string& out, const void* value) {
  if constexpr (std::is_function_v<T>) {
    append_value(out, *reinterpret_cast<T*>(const_cast<void*>(value)));
  } else {
    append_value(out, *static_cast<const T*>(value));
  }
}

template <class T>
Shown shown(const T& value) {
  if constexpr (std::is_function_v<T>) {
    return {&append_erased<T>, reinterpret_cast<const void*>(&value)};
  } else {
    // Past an operator& of the type's own, and for a volatile value too.
    return {&append_erased<T>, const_cast<const unsigned char*>(
                                   &reinterpret_cast<const volatile unsigned char&>(value))};
  }
}

template <class T>
concept Complete = requires {
  sizeof(T);
};

// std::string as a template's own parameter, so that it need only be
// complete where diagnostic() is called.
template <class T, class Text = std::string>
struct TextOf {
  static_assert(Complete<Text>, "kiv::harness::diagnostic returns a std::string: include <string>");
  using type = Text;
};

}  // namespace detail::printing

namespace detail {
struct AppendDiagnostic {
  template <class T>
  void operator()(std::string& out, const T& value) const {
    printing::append_value(out, value);
  }
};
}  // namespace detail

// An object rather than a function, so that calling it never mixes with a
// type's own append_diagnostic: it applies the rules above, which look for
// that first.
inline constexpr detail::AppendDiagnostic append_diagnostic{};

template <class T>
typename detail::printing::TextOf<T>::type diagnostic(const T& value) {
  typename detail::printing::TextOf<T>::type out;
  detail::printing::append_value(out, value);
  return out;
}

}  // namespace kiv::harness
