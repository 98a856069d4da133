#include "kiv/harness/diagnostic.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace records {

struct Stop {
  std::optional<std::string> id;
  bool all = false;
};

// Found by argument-dependent lookup, also inside optionals and vectors.
void append_diagnostic(std::string& out, const Stop& stop) {
  out += "Stop { id: ";
  kiv::harness::append_diagnostic(out, stop.id);
  out += ", all: ";
  kiv::harness::append_diagnostic(out, stop.all);
  out += " }";
}

}  // namespace records

namespace {

using kiv::harness::diagnostic;

TEST(Diagnostic, TextsAreQuotedWithEscapes) {
  EXPECT_EQ(diagnostic(std::string("kiv")), "\"kiv\"");
  EXPECT_EQ(diagnostic("say \"hi\"\\"), R"("say \"hi\"\\")");
  EXPECT_EQ(diagnostic(std::string_view("a\tb\rc\nd")), R"("a\tb\rc\nd")");
  EXPECT_EQ(diagnostic(std::string("nul\0!", 5)), R"("nul\0!")");
  EXPECT_EQ(diagnostic("bell\a esc\x1b del\x7f"), R"("bell\u{7} esc\u{1b} del\u{7f}")");
  EXPECT_EQ(diagnostic("\xC2\x85"), R"("\u{85}")");  // a C1 control character
  EXPECT_EQ(diagnostic("Phase 35 \xE2\x86\x92 D-14 \xE2\x80\x94 ok"),
            "\"Phase 35 \xE2\x86\x92 D-14 \xE2\x80\x94 ok\"");
  EXPECT_EQ(diagnostic("bad \xFF byte"), R"("bad \xff byte")");
  EXPECT_EQ(diagnostic("it's"), R"("it's")");
}

TEST(Diagnostic, ScalarsPrintPlainly) {
  EXPECT_EQ(diagnostic(true), "true");
  EXPECT_EQ(diagnostic(false), "false");
  EXPECT_EQ(diagnostic(480), "480");
  EXPECT_EQ(diagnostic(-7), "-7");
  EXPECT_EQ(diagnostic(UINT64_MAX), "18446744073709551615");
  EXPECT_EQ(diagnostic(std::uint32_t{4294967295}), "4294967295");
  EXPECT_EQ(diagnostic(std::uint8_t{7}), "7");  // a number, not a character
  EXPECT_EQ(diagnostic('x'), "'x'");
  EXPECT_EQ(diagnostic('\''), R"('\'')");
  EXPECT_EQ(diagnostic('\n'), R"('\n')");
  EXPECT_EQ(diagnostic('\xff'), R"('\xff')");  // half of a character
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
  EXPECT_EQ(diagnostic(std::vector<records::Stop>{{}, {}}),
            "[Stop { id: None, all: false }, Stop { id: None, all: false }]");
}

}  // namespace
