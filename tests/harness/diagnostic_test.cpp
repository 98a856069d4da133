/*
 * Checks the exact text that diagnostic() gives for a value, from quoted strings and numbers to
 * containers, pointers and objects nothing can print. The sample types in records and shapes each
 * offer the harness a different way to be shown: an append_diagnostic of their own, an operator<<,
 * a range, several of these at once, or none. Most cases compare whole strings, so a change to any
 * form has to be made here too. The last three cases go through check_eq and require_eq and look
 * for the same texts in the failure's message.
 */
#include "kiv/harness/diagnostic.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <list>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <span>
#include <string>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <variant>
#include <vector>

#include "authoring/soft_failures.h"
#include "kiv/harness/checks.h"
#include "streamed_without_ostream.h"

namespace records {

struct Stop {
  std::optional<std::string> id;
  bool all = false;
};

// Found by argument-dependent lookup, also inside optionals and vectors.
void append_diagnostic(std::string& out, const Stop& stop) {
  out += "Stop { id: ";
  // Qualified, because an unqualified call here would find only this namespace's overload, which
  // takes no optional. Handing the member back to the harness nests the forms: an id of "p1" comes
  // out as Some("p1").
  kiv::harness::append_diagnostic(out, stop.id);
  out += ", all: ";
  kiv::harness::append_diagnostic(out, stop.all);
  out += " }";
}

// Shown by its base's form: nothing generic may take it first.
struct Express : Stop {};

}  // namespace records

// The qualified name ties this definition to the declaration in namespace lone; if the two
// signatures drift apart, it no longer compiles.
std::ostream& lone::operator<<(std::ostream& stream, const Meters& meters) {
  return stream << meters.value << " m";
}

namespace shapes {

struct Point {
  int x = 0;
  int y = 0;
  // The equality checks in the cases below compare points with this.
  bool operator==(const Point&) const = default;
};
std::ostream& operator<<(std::ostream& stream, const Point& point) {
  return stream << '(' << point.x << ", " << point.y << ')';
}

// A hostile operator<<: terminal controls, a line break, quotes.
struct Banner {};
std::ostream& operator<<(std::ostream& stream, const Banner&) {
  // Control characters and the backslash must come out escaped, but the double quotes stay bare
  // and none are put round the whole, unlike the form of a string.
  return stream << "\x1b[2Jred\n\"quoted\" back\\slash";
}

// Its own form wins over its operator<<.
struct Both {};
void append_diagnostic(std::string& out, const Both&) {
  out += "own form";
}
std::ostream& operator<<(std::ostream& stream, const Both&) {
  return stream << "streamed";
}

// A range whose operator<< wins over the range form.
struct Polyline {
  std::vector<Point> points;
  // These two make the type a range of points, so it would also fit the form that lists elements
  // in brackets; two points must still show as "polyline of 2".
  auto begin() const { return points.begin(); }
  auto end() const { return points.end(); }
};
std::ostream& operator<<(std::ostream& stream, const Polyline& line) {
  return stream << "polyline of " << line.points.size();
}

struct Celsius {
  double degrees = 0;
};
// The stream's character type is deduced here, so the harness has to detect a template as well as
// a plain std::ostream overload.
template <class Char, class Traits>
std::basic_ostream<Char, Traits>& operator<<(std::basic_ostream<Char, Traits>& stream,
                                             const Celsius& value) {
  return stream << value.degrees << " C";
}

enum class Color { red, green };
// Has to win over the number form, which would show green as 1.
std::ostream& operator<<(std::ostream& stream, Color color) {
  return stream << (color == Color::red ? "red" : "green");
}

// Without an operator<< of their own, enumerations show their number, not
// the character a std::uint8_t-based one would stream as.
enum class Level : std::uint8_t { high = 65 };
// Unscoped, so it converts to an integer without a cast and fits the standard stream operators; it
// must still show as 66, not as the letter B.
enum Small : unsigned char { small_b = 66 };

// Nothing to print it by.
struct Opaque {
  // Unsigned chars leave no padding, so the object is exactly these three bytes and its dump is
  // predictable.
  unsigned char bytes[3];
  bool operator==(const Opaque&) const = default;
};
struct Large {
  // Six bytes more than the 64 that a dump shows, so that the cut is exercised.
  unsigned char bytes[70];
};

struct ThrowsOnCopy {
  ThrowsOnCopy() = default;
  // Declaring a copy constructor suppresses the implicit move constructor, so building one from a
  // temporary copies, and throws, as well.
  ThrowsOnCopy(const ThrowsOnCopy&) { throw 1; }
  ThrowsOnCopy& operator=(const ThrowsOnCopy&) = default;
};

}  // namespace shapes

namespace {

using kiv::harness::diagnostic;

TEST(Diagnostic, TextsAreQuotedWithEscapes) {
  EXPECT_EQ(diagnostic(std::string("kiv")), "\"kiv\"");
  EXPECT_EQ(diagnostic("say \"hi\"\\"), R"("say \"hi\"\\")");
  EXPECT_EQ(diagnostic(std::string_view("a\tb\rc\nd")), R"("a\tb\rc\nd")");
  // The explicit length of 5 keeps the NUL and the "!" after it; built from the pointer alone, the
  // string would end at "nul".
  EXPECT_EQ(diagnostic(std::string("nul\0!", 5)), R"("nul\0!")");
  EXPECT_EQ(diagnostic("bell\a esc\x1b del\x7f"), R"("bell\u{7} esc\u{1b} del\u{7f}")");
  // The two bytes decode to one code point, 0x02 * 64 + 0x05 = 0x85, and the escape shows that
  // number rather than the bytes.
  EXPECT_EQ(diagnostic("\xC2\x85"), R"("\u{85}")");  // a C1 control character
  // Printable characters beyond ASCII, here an arrow and a dash, pass through unescaped.
  EXPECT_EQ(diagnostic("Phase 35 \xE2\x86\x92 D-14 \xE2\x80\x94 ok"),
            "\"Phase 35 \xE2\x86\x92 D-14 \xE2\x80\x94 ok\"");
  EXPECT_EQ(diagnostic("bad \xFF byte"), R"("bad \xff byte")");
  // Only the enclosing kind of quote is escaped: a single quote stays bare in a text, but not in a
  // character.
  EXPECT_EQ(diagnostic("it's"), R"("it's")");
}

TEST(Diagnostic, ScalarsPrintPlainly) {
  EXPECT_EQ(diagnostic(true), "true");
  EXPECT_EQ(diagnostic(false), "false");
  EXPECT_EQ(diagnostic(480), "480");
  EXPECT_EQ(diagnostic(-7), "-7");
  // The largest value of 64 bits; passing through a signed type on the way would turn it into -1.
  EXPECT_EQ(diagnostic(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(diagnostic(std::uint32_t{4294967295}), "4294967295");
  EXPECT_EQ(diagnostic(std::uint8_t{7}), "7");  // a number, not a character
  EXPECT_EQ(diagnostic('x'), "'x'");
  EXPECT_EQ(diagnostic('\''), R"('\'')");
  EXPECT_EQ(diagnostic('\n'), R"('\n')");
  EXPECT_EQ(diagnostic('\xff'), R"('\xff')");  // half of a character
  // A path is itself a range whose elements are paths, so the range form would nest without end;
  // it has to be taken as one text.
  EXPECT_EQ(diagnostic(std::filesystem::path("/tmp/a b")), "\"/tmp/a b\"");
}

TEST(Diagnostic, OptionalsAndVectorsNestAroundAnyPrintableType) {
  EXPECT_EQ(diagnostic(std::optional<std::string>{}), "None");
  EXPECT_EQ(diagnostic(std::nullopt), "None");
  EXPECT_EQ(diagnostic(std::optional<std::uint64_t>{60}), "Some(60)");
  EXPECT_EQ(diagnostic(std::vector<std::string>{}), "[]");
  EXPECT_EQ(diagnostic(std::vector<std::string>{"a", "b\"c"}), R"(["a", "b\"c"])");
  EXPECT_EQ(diagnostic(std::vector<std::optional<int>>{1, std::nullopt}), "[Some(1), None]");
  EXPECT_EQ(diagnostic(std::optional<std::filesystem::path>{"x"}), "Some(\"x\")");
  EXPECT_EQ(diagnostic(records::Stop{std::nullopt, true}), "Stop { id: None, all: true }");
  EXPECT_EQ(diagnostic(std::optional<records::Stop>{records::Stop{"p1", false}}),
            R"(Some(Stop { id: Some("p1"), all: false }))");
  // Each {} is a Stop with its default members, so the vector has two elements.
  EXPECT_EQ(diagnostic(std::vector<records::Stop>{{}, {}}),
            "[Stop { id: None, all: false }, Stop { id: None, all: false }]");
}

// How printf shows an address, the form pointers are expected in.
std::string address_of(const void* pointer) {
  // An address of 64 bits needs at most 16 hex digits, so with "0x" and the NUL it takes 19 bytes;
  // snprintf would cut anything longer than the buffer.
  char text[32];
  std::snprintf(text, sizeof text, "%p", pointer);
  return text;
}

// One row of the table below. The text is made while the table is built, so values of unrelated
// types can share one loop; `what` names the row when it fails.
struct Shown {
  const char* what;
  std::string shown;
  std::string expected;
};

TEST(Diagnostic, EveryKindOfValueHasAForm) {
  const int number = 7;
  const int numbers[] = {1, 2, 3};
  // The array has room for the three letters alone, so its bound is all that ends the text.
  const char unterminated[3] = {'a', 'b', 'c'};
  const char* no_text = nullptr;
  const int* no_number = nullptr;
  // 0x41 is the letter A and a NUL follows, so a stream would print a pointer to this as the text
  // "A"; the row expects an address.
  const unsigned char bytes[] = {0x41, 0};
  const auto shared = std::make_shared<int>(1);
  // A stream would convert a function pointer to bool and print 1. It has no implicit conversion
  // to const void* either, hence the cast in its row.
  void (*const function)() = [] {};
  std::variant<int, shapes::ThrowsOnCopy> valueless = 1;
  try {
    // emplace destroys the held int before it constructs the new alternative; the constructor then
    // throws, which leaves the variant with no value at all.
    valueless.emplace<shapes::ThrowsOnCopy>(shapes::ThrowsOnCopy{});
  } catch (int) {
  }
  shapes::Large large{};
  for (unsigned char& byte : large.bytes) byte = 0xab;
  // The expected dump gives the full size, then the first 64 bytes as " ab" each, then " ..." in
  // place of the last 6.
  std::string large_shown = "<70-byte object";
  for (int i = 0; i < 64; ++i) large_shown += " ab";
  large_shown += " ...>";
  using Tally = std::map<std::string, std::vector<std::optional<int>>>;
  using Alternatives = std::variant<int, std::string, std::monostate>;

  // The unordered containers hold one element each, since their order is not fixed and a second
  // would make the row unstable. In the UTF-16 text the emoji is a pair of surrogates that must
  // join into one character of four UTF-8 bytes, while a surrogate without its partner is escaped
  // by number. U+200B is escaped too, being invisible. Durations whose period has no unit name
  // show the ratio, as in 3[1/7]s. The pointer rows rely on the locals above staying alive until
  // their addresses are taken twice.
  const std::vector<Shown> rows{
      // Texts and characters of every character type.
      {"std::string, though it streams", diagnostic(std::string("a\tb")), R"("a\tb")"},
      {"char array without a NUL", diagnostic(unterminated), R"("abc")"},
      {"null char pointer", diagnostic(no_text), "nullptr"},
      {"UTF-8 text", diagnostic(u8"gr\u00fcn"), "\"gr\xC3\xBCn\""},
      {"UTF-16 text", diagnostic(u"h\u00e9 \U0001F600\t"), "\"h\xC3\xA9 \xF0\x9F\x98\x80\\t\""},
      {"UTF-16 lone surrogate", diagnostic(std::u16string{u'a', char16_t{0xd800}, u'"'}),
       R"("a\u{d800}\"")"},
      {"UTF-32 text", diagnostic(std::u32string_view(U"\u200b!")), R"("\u{200b}!")"},
      {"wide text", diagnostic(L"wide"), R"("wide")"},
      {"char32_t", diagnostic(U'\u00e9'), "'\xC3\xA9'"},
      {"char16_t quote", diagnostic(u'\''), R"('\'')"},
      {"char32_t past Unicode", diagnostic(char32_t{0x110000}), R"('\u{110000}')"},
      // Pointers and bytes.
      {"nullptr", diagnostic(nullptr), "nullptr"},
      {"null pointer", diagnostic(no_number), "nullptr"},
      {"pointer", diagnostic(&number), address_of(&number)},
      {"unsigned char pointer", diagnostic(&bytes[0]), address_of(bytes)},
      {"function pointer", diagnostic(function),
       address_of(reinterpret_cast<const void*>(function))},
      {"empty unique_ptr", diagnostic(std::unique_ptr<int>{}), "nullptr"},
      {"shared_ptr", diagnostic(shared), address_of(shared.get())},
      {"std::byte", diagnostic(std::byte{42}), "0x2a"},
      {"small std::byte", diagnostic(std::byte{7}), "0x07"},
      // Durations.
      {"milliseconds", diagnostic(std::chrono::milliseconds{250}), "250ms"},
      {"seconds", diagnostic(std::chrono::seconds{3}), "3s"},
      {"minutes", diagnostic(std::chrono::minutes{5}), "5min"},
      {"hours", diagnostic(std::chrono::hours{2}), "2h"},
      {"days", diagnostic(std::chrono::days{1}), "1d"},
      {"nanoseconds", diagnostic(std::chrono::nanoseconds{10}), "10ns"},
      {"microseconds", diagnostic(std::chrono::microseconds{7}), "7us"},
      {"centiseconds", diagnostic(std::chrono::duration<int, std::centi>{4}), "4cs"},
      {"fractional seconds", diagnostic(std::chrono::duration<double>{1.5}), "1.5s"},
      {"sevenths", diagnostic(std::chrono::duration<long, std::ratio<1, 7>>{3}), "3[1/7]s"},
      {"five seconds each", diagnostic(std::chrono::duration<int, std::ratio<5>>{2}), "2[5]s"},
      // Containers, nested.
      {"C array", diagnostic(numbers), "[1, 2, 3]"},
      {"std::span", diagnostic(std::span<const int>(numbers)), "[1, 2, 3]"},
      {"std::array", diagnostic(std::array<char, 2>{'x', '\n'}), R"(['x', '\n'])"},
      {"std::list", diagnostic(std::list<std::string>{"a"}), R"(["a"])"},
      {"std::deque of vectors", diagnostic(std::deque<std::vector<int>>{{1}, {}}), "[[1], []]"},
      {"vector of bool", diagnostic(std::vector<bool>{true, false}), "[true, false]"},
      {"std::set", diagnostic(std::set<int>{3, 1, 2}), "{1, 2, 3}"},
      {"std::unordered_set", diagnostic(std::unordered_set<std::string>{"a"}), R"({"a"})"},
      {"std::map of vectors of optionals", diagnostic(Tally{{"b", {}}, {"a\n", {1, std::nullopt}}}),
       R"({"a\n": [Some(1), None], "b": []})"},
      {"std::unordered_map", diagnostic(std::unordered_map<int, bool>{{1, true}}), "{1: true}"},
      {"optional of optional", diagnostic(std::optional<std::optional<int>>{std::optional<int>{}}),
       "Some(None)"},
      {"std::pair", diagnostic(std::pair<int, std::string>{1, "x"}), R"((1, "x"))"},
      {"std::tuple", diagnostic(std::tuple<std::string, int, char>{"a\tb", 2, 'c'}),
       R"(("a\tb", 2, 'c'))"},
      {"empty tuple", diagnostic(std::tuple<>{}), "()"},
      {"variant holding an int", diagnostic(Alternatives{5}), "5"},
      {"variant holding a text", diagnostic(Alternatives{"x"}), R"("x")"},
      {"variant holding monostate", diagnostic(Alternatives{std::monostate{}}), "monostate"},
      {"valueless variant", diagnostic(valueless), "<valueless variant>"},
      {"monostate", diagnostic(std::monostate{}), "monostate"},
      {"paths in a vector", diagnostic(std::vector<std::filesystem::path>{"a", "b c"}),
       R"(["a", "b c"])"},
      // Types of their own.
      {"derived from a type with its own form", diagnostic(records::Express{}),
       "Stop { id: None, all: false }"},
      {"own form and operator<<", diagnostic(shapes::Both{}), "own form"},
      {"operator<<", diagnostic(shapes::Point{1, 2}), "(1, 2)"},
      {"operator<< in a vector", diagnostic(std::vector<shapes::Point>{{1, 2}, {3, 4}}),
       "[(1, 2), (3, 4)]"},
      {"operator<< escaped", diagnostic(shapes::Banner{}), R"(\u{1b}[2Jred\n"quoted" back\\slash)"},
      {"range with operator<<", diagnostic(shapes::Polyline{{{0, 0}, {1, 1}}}), "polyline of 2"},
      {"operator<< template", diagnostic(shapes::Celsius{21.5}), "21.5 C"},
      {"enumeration with operator<<", diagnostic(shapes::Color::green), "green"},
      {"enumeration on std::uint8_t", diagnostic(shapes::Level::high), "65"},
      {"unscoped enumeration on unsigned char", diagnostic(shapes::small_b), "66"},
      {"nothing to print by", diagnostic(shapes::Opaque{{1, 2, 0xff}}), "<3-byte object 01 02 ff>"},
      {"nothing to print by, large", diagnostic(large), large_shown},
  };
  for (const Shown& row : rows) {
    // An expectation rather than an assertion, so one wrong row does not hide those after it.
    EXPECT_EQ(row.shown, row.expected) << row.what;
  }
}

// Any type that compares can be checked: its values show as bytes.
TEST(Diagnostic, ComparisonsOfAnUnprintableTypeShowItsBytes) {
  // Has to exist before the check_eq below, whose failure is read back from it instead of being
  // thrown.
  kiv::harness::detail::SoftFailures recorded;
  kiv::harness::check_eq(shapes::Opaque{{1, 2, 3}}, shapes::Opaque{{1, 2, 4}});
  const std::vector<kiv::harness::Failure> failures = recorded.take().first;
  // Stops the case here when nothing was recorded, as failures[0] is read next.
  ASSERT_EQ(failures.size(), 1U);
  // Searches for a part, so the rest of the message is left open. The two spaces before "actual"
  // line the values up and belong to the expected form.
  EXPECT_NE(failures[0].message().find("  actual: <3-byte object 01 02 03>\n"
                                       "expected: <3-byte object 01 02 04>"),
            std::string::npos)
      << failures[0].message();
  EXPECT_THROW(kiv::harness::require_eq(shapes::Opaque{{1, 2, 3}}, shapes::Opaque{{0, 2, 3}}),
               kiv::harness::Failure);
}

TEST(Diagnostic, ComparisonsShowValuesThroughTheirOperator) {
  try {
    kiv::harness::require_eq(shapes::Point{1, 2}, shapes::Point{1, 3});
    // Reached only when require_eq does not throw; without it a check that wrongly passes would
    // let the case pass too.
    ADD_FAILURE() << "the check passed";
  } catch (const kiv::harness::Failure& failure) {
    EXPECT_NE(failure.message().find("  actual: (1, 2)\nexpected: (1, 3)"), std::string::npos)
        << failure.message();
  }
}

// The operator is declared where the value is shown, on <iosfwd> alone, and
// defined in another file; a check shows it the same way.
TEST(Diagnostic, AnOperatorDeclaredOnIosfwdAlonePrints) {
  EXPECT_EQ(lone::shown(lone::Meters{3}), "3 m");
  try {
    // Goes through the harness as built into this file, whereas shown() above was called for the
    // other place; both must use the same operator.
    kiv::harness::require_eq(lone::Meters{3}, lone::Meters{4});
    ADD_FAILURE() << "the check passed";
  } catch (const kiv::harness::Failure& failure) {
    EXPECT_NE(failure.message().find("  actual: 3 m\nexpected: 4 m"), std::string::npos)
        << failure.message();
  }
}

}  // namespace
