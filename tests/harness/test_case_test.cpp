/*
 * Checks how a test case is described: the position it records, its settings, what its body may
 * return, how names are ordered and kept unique, how a type is spelled and which tags are taken.
 * The cases are built as constants, so part of the rules is held by static_assert and breaks the
 * build, and the rest by googletest when the program runs. Cases declared at namespace scope are
 * shared by several tests, which derive changed copies instead of altering them. Most checks look
 * at the description alone; a few call a case's function directly, and one hands a whole registry
 * to an in-process run.
 */
#include "kiv/harness/test_case.h"

#include <gtest/gtest.h>

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "authoring/case_tags.h"
#include "in_process_run.h"
#include "kiv/harness/typed_test.h"

namespace {

// Where the compiler says these are declared; the expected columns count
// from 1 and point at the name's first character, inside the quotes.
constexpr std::uint32_t one_line_declaration = __LINE__ + 1;
constexpr kiv::harness::TestCase parse_send = kiv::harness::test("parse_send", [] {});
// col:                                                           ^ 67

constexpr std::uint32_t wrapped_declaration = __LINE__ + 2;
constexpr kiv::harness::TestCase live_fork_pulse_psyche_flag_parses =
    kiv::harness::test("live_fork_pulse_psyche_flag_parses", [] {
    }).with_kind(kiv::harness::Kind::integration);
// col:                 ^ 25

TEST(TestCase, SourceFieldsComeFromTheCompilerAndPointAtTheName) {
  EXPECT_EQ(parse_send.source_path, "tests/harness/test_case_test.cpp");
  // The expected line is reckoned from __LINE__ just above the declaration, so a line put between
  // the two makes this fail.
  EXPECT_EQ(parse_send.start_line, one_line_declaration);
  EXPECT_EQ(parse_send.end_line, one_line_declaration);
  EXPECT_EQ(parse_send.start_col, 67u);
  // The end column is one past the name's last character: ten characters from column 67 end at 77.
  EXPECT_EQ(parse_send.end_col, 67u + 10u);

  // For a wrapped declaration the line is that of the name's text, one below the line where the
  // variable is declared; hence the + 2.
  EXPECT_EQ(live_fork_pulse_psyche_flag_parses.start_line, wrapped_declaration);
  EXPECT_EQ(live_fork_pulse_psyche_flag_parses.start_col, 25u);
  EXPECT_EQ(live_fork_pulse_psyche_flag_parses.end_col, 25u + 34u);
}

TEST(TestCase, DefaultsAndSettings) {
  EXPECT_FALSE(parse_send.ignore);
  EXPECT_FALSE(parse_send.ignore_message.has_value());
  EXPECT_EQ(parse_send.expected_failure.mode, kiv::harness::ExpectedFailure::Mode::none);
  EXPECT_FALSE(parse_send.compile_fail);
  EXPECT_FALSE(parse_send.no_run);
  EXPECT_EQ(parse_send.kind, kiv::harness::Kind::unit);
  EXPECT_EQ(live_fork_pulse_psyche_flag_parses.kind, kiv::harness::Kind::integration);

  // Each setting yields a changed case and leaves parse_send as it was, which lets the whole chain
  // be a constant.
  constexpr kiv::harness::TestCase marked = parse_send.mark_ignored("slow")
                                                .expect_failure_containing("boom")
                                                .mark_compile_fail()
                                                .mark_no_run()
                                                .with_kind(kiv::harness::Kind::doc);
  EXPECT_TRUE(marked.ignore);
  EXPECT_EQ(marked.ignore_message, "slow");
  EXPECT_EQ(marked.expected_failure.mode, kiv::harness::ExpectedFailure::Mode::containing);
  EXPECT_EQ(marked.expected_failure.text, "boom");
  EXPECT_TRUE(marked.compile_fail);
  EXPECT_TRUE(marked.no_run);
  EXPECT_EQ(marked.kind, kiv::harness::Kind::doc);
  // The position stays that of the original test() call; the settings chained on later lines do
  // not replace it.
  EXPECT_EQ(marked.start_col, parse_send.start_col);
}

TEST(TestCase, BodiesReturnNothingAStatusOrAnOutcome) {
  // Whatever the body returns, function() gives an Outcome: a body without a result succeeds, and
  // an integer succeeds only as 0, as with a process's exit status.
  EXPECT_TRUE(kiv::harness::test("void_body", [] {}).function().succeeded());
  EXPECT_TRUE(kiv::harness::test("zero_status", [] { return 0; }).function().succeeded());
  const kiv::harness::Outcome status =
      kiv::harness::test("bad_status", [] { return 2; }).function();
  EXPECT_FALSE(status.succeeded());
  EXPECT_EQ(status.message(),
            "the test returned a termination value with a non-zero status code (2) which "
            "indicates a failure");
  // An Outcome made by the body comes through with its message unchanged.
  const kiv::harness::Outcome outcome =
      kiv::harness::test("outcome", [] { return kiv::harness::Outcome::failure("no"); }).function();
  EXPECT_EQ(outcome.message(), "no");
}

constexpr kiv::harness::TestCase a_case = kiv::harness::test("a", [] {});
constexpr kiv::harness::TestCase b_case = kiv::harness::test("b", [] {});
constexpr kiv::harness::TestCase upper_case = kiv::harness::test("B", [] {});

// Byte order: upper case sorts before lower case.
static_assert(kiv::harness::is_sorted_and_unique(std::array{upper_case, a_case, b_case}));
// The order must rise strictly, so a repeated name is refused just as a descending pair is.
static_assert(!kiv::harness::is_sorted_and_unique(std::array{b_case, a_case}));
static_assert(!kiv::harness::is_sorted_and_unique(std::array{a_case, a_case}));
static_assert(kiv::harness::is_sorted_and_unique(std::span<const kiv::harness::TestCase>{}));

TEST(TestCase, DuplicateNamesAreFoundInAnyOrderAndRefusedAtStart) {
  EXPECT_EQ(kiv::harness::find_duplicate_name(std::array{b_case, a_case, upper_case}),
            std::nullopt);
  // The two cases named b are not neighbours, so the search may not rely on sorted input.
  EXPECT_EQ(kiv::harness::find_duplicate_name(std::array{b_case, a_case, b_case}), "b");

  const std::array registry{a_case, b_case, a_case};
  const auto result = harness_test::run_in_process(registry, {});
  EXPECT_EQ(result.status, 101);
  // Nothing reaches standard output: the duplicate is refused before any report begins.
  EXPECT_EQ(result.out, "");
  EXPECT_EQ(result.err, "error: the test name `a` is registered more than once\n");
}

// Signatures as g++ and clang write them, and the names a typed case
// takes from them.
TEST(TypedCase, TheTypeIsSpelledAsTheCompilerWritesItWithoutSpacesBesidePunctuation) {
  struct Spelling {
    std::string_view signature;
    std::string_view name;
  };
  // Only spaces next to punctuation go: "unsigned int" keeps the one between its words, while ">
  // >" closes up to ">>".
  constexpr std::array spellings{
      Spelling{"constexpr const char* f() [with T = int]", "int"},
      Spelling{"const char *f() [T = unsigned int]", "unsigned int"},
      Spelling{"const char *f() [T = const char *]", "const char*"},
      Spelling{"constexpr const char* f() [with T = std::pair<int, long int>]",
               "std::pair<int,long int>"},
      Spelling{"const char *f() [T = std::vector<std::vector<int> >]",
               "std::vector<std::vector<int>>"},
      Spelling{"const char *f() [T = int (*)(long &&)]", "int(*)(long&&)"},
  };
  for (const Spelling& spelling : spellings) {
    EXPECT_EQ(kiv::harness::detail::readable_type_name(spelling.signature), spelling.name)
        << spelling.signature;
  }
  const std::string from_the_compiler = kiv::harness::detail::type_name<unsigned long>();
  // g++ writes the first spelling and clang the second.
  EXPECT_TRUE(from_the_compiler == "long unsigned int" || from_the_compiler == "unsigned long")
      << from_the_compiler;
}

}  // namespace

namespace {

// Tags are set at compile time, in order, each once; a ninth is marked
// for the run to refuse rather than dropped.
constexpr kiv::harness::TestCase tagged =
    kiv::harness::test("tagged", [] {}).with_tags("db", "slow").with_tags("db", "net");
// The second "db" is skipped, which leaves db, slow, net and puts "net" at index 2.
static_assert(tagged.tags.count == 3 && tagged.tags.items[2] == "net" && !tagged.tags.too_many);
// A tag matches whole, not by its beginning.
static_assert(tagged.tags.has("slow") && !tagged.tags.has("sl"));
constexpr kiv::harness::TestCase overfull = kiv::harness::test("overfull", [] {})
                                                .with_tags("a", "b", "c", "d", "e")
                                                .with_tags("f", "g", "h", "i");
// Five and four tags make nine: the first eight are kept, and "i" only sets too_many.
static_assert(overfull.tags.count == 8 && overfull.tags.too_many);

TEST(TestCase, TagTextsAreRefusedByTheRunWithTheCaseNamed) {
  // The valid "ok" comes first, so the check has to go on past a good tag to find the bad one.
  const std::array refused{kiv::harness::test("spaced", [] {}).with_tags("ok", "has space"),
                           kiv::harness::test("empty", [] {}).with_tags("")};
  for (const auto& test : refused) {
    // A span of one case has each judged alone; otherwise the first problem would hide the second.
    const auto problem = kiv::harness::detail::find_tag_problem(std::span(&test, 1));
    ASSERT_TRUE(problem.has_value()) << test.name;
    EXPECT_NE(problem->find("the case `" + std::string(test.name) + "` has the tag `"),
              std::string::npos);
  }
  EXPECT_EQ(*kiv::harness::detail::find_tag_problem(std::span(&overfull, 1)),
            "the case `overfull` has more than 8 tags");
  EXPECT_FALSE(kiv::harness::detail::find_tag_problem(std::span(&tagged, 1)).has_value());
  for (const std::string_view tag : {"a-b_c.d:e/f+g", "X9"}) {
    EXPECT_TRUE(kiv::harness::detail::is_tag_text(tag)) << tag;
  }
  // The last text is a letter outside ASCII in UTF-8, refused although it is a letter.
  for (const std::string_view tag : {"", "a b", "a;b", "a]", "\"q\"", "\xc3\xa9"}) {
    EXPECT_FALSE(kiv::harness::detail::is_tag_text(tag)) << tag;
  }
}

}  // namespace
