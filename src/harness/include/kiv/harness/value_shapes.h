// The shapes of types that the printed forms of diagnostic.h go by: texts
// of each character type, paths, durations, smart pointers, optionals,
// ranges, sets and maps, tuples and variants. Each is recognised by its
// members, so that printing a standard type needs none of its headers.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>

namespace kiv::harness::detail::printing {

template <class T>
concept CharacterType = std::same_as<T, char> || std::same_as<T, char8_t> ||
    std::same_as<T, char16_t> || std::same_as<T, char32_t> || std::same_as<T, wchar_t>;

// The character type of a text: of a character array or pointer, or of
// the string view the type converts to.
template <class T>
struct TextUnit {};
template <CharacterType Char, std::size_t N>
struct TextUnit<Char[N]> {
  using type = Char;
};
template <CharacterType Char, std::size_t N>
struct TextUnit<const Char[N]> {
  using type = Char;
};
template <CharacterType Char>
struct TextUnit<Char*> {
  using type = Char;
};
template <CharacterType Char>
struct TextUnit<const Char*> {
  using type = Char;
};
template <class T>
requires(!std::is_array_v<T> && !std::is_pointer_v<T>) struct TextUnit<T> {
  using type = std::conditional_t<
      std::is_convertible_v<const T&, std::string_view>, char,
      std::conditional_t<
          std::is_convertible_v<const T&, std::u8string_view>, char8_t,
          std::conditional_t<
              std::is_convertible_v<const T&, std::u16string_view>, char16_t,
              std::conditional_t<
                  std::is_convertible_v<const T&, std::u32string_view>, char32_t,
                  std::conditional_t<std::is_convertible_v<const T&, std::wstring_view>, wchar_t,
                                     void>>>>>;
};

// False also where TextUnit has no type at all.
template <class T>
concept TextLike = !std::is_void_v<typename TextUnit<T>::type>;

template <class T>
concept PathLike = requires(const T& value) {
  value.filename();
  requires TextLike<std::remove_cvref_t<decltype(value.native())>>;
};

template <class T>
concept DurationLike = requires(const T& value) {
  T::period::num;
  T::period::den;
  { value.count() } -> std::same_as<typename T::rep>;
};

template <class T>
concept SmartPointer = requires(const T& value) {
  { value.get() } -> std::same_as<typename T::element_type*>;
};

template <class T>
constexpr bool is_optional = false;
template <class T>
constexpr bool is_optional<std::optional<T>> = true;

template <class T>
concept RangeLike = requires(const T& value) {
  value.begin() != value.end();
  *value.begin();
};

template <class T>
concept SetLike = requires {
  typename T::key_type;
};

template <class T>
concept MapLike = SetLike<T> && requires {
  typename T::mapped_type;
};

template <class T>
concept TupleLike = requires {
  std::tuple_size<T>::value;
};

template <class T>
concept VariantLike = requires(const T& value) {
  { value.index() } -> std::convertible_to<std::size_t>;
  { value.valueless_by_exception() } -> std::same_as<bool>;
};

template <class T>
constexpr std::string_view signature() {
  return __PRETTY_FUNCTION__;
}

// By name: its structure is that of any empty type, and naming the type
// itself would take <variant>. g++ ends the name with ';', clang with ']'.
template <class T>
constexpr bool is_monostate() {
  constexpr std::string_view name = signature<T>();
  return name.find("T = std::monostate;") != std::string_view::npos ||
         name.find("T = std::monostate]") != std::string_view::npos;
}

}  // namespace kiv::harness::detail::printing
