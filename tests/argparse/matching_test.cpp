// Command lines the test grammar accepts, and what their matches hold.
#include <algorithm>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "kiv/argparse/parser.h"
#include "test_grammar.h"

namespace {

using argparse::Matches;
using argparse::ValueType;

void append_value(std::string& out, const std::string& v) {
  out += '"' + v + '"';
}
void append_value(std::string& out, const std::filesystem::path& v) {
  out += '"' + v.native() + '"';
}
void append_value(std::string& out, std::uint64_t v) {
  out += std::to_string(v);
}
void append_value(std::string& out, std::uint32_t v) {
  out += std::to_string(v);
}
void append_value(std::string& out, bool v) {
  out += v ? "true" : "false";
}

template <class T>
void append_values(std::string& out, Matches& matches, std::string_view id) {
  const bool given = matches.given(id);
  const std::optional<std::vector<T>> values = matches.take_all<T>(id);
  if (!values) return;
  out += ' ';
  out += id;
  out += '=';
  for (std::size_t i = 0; i < values->size(); ++i) {
    if (i != 0) out += ',';
    append_value(out, static_cast<T>((*values)[i]));
  }
  if (!given) out += "(d)";
}

// "tool{} put{key="k" mode="fast"(d) ...}": every level, every argument that
// holds values, read by its declared type; "(d)" marks values not given.
std::string describe(Matches& matches) {
  std::string out(matches.command().name());
  out += '{';
  for (const argparse::Arg& arg : matches.command().arg_list()) {
    switch (arg.type()) {
      case ValueType::Text:
        append_values<std::string>(out, matches, arg.id());
        break;
      case ValueType::U64:
        append_values<std::uint64_t>(out, matches, arg.id());
        break;
      case ValueType::U32:
        append_values<std::uint32_t>(out, matches, arg.id());
        break;
      case ValueType::Path:
        append_values<std::filesystem::path>(out, matches, arg.id());
        break;
      case ValueType::Flag:
        append_values<bool>(out, matches, arg.id());
        break;
    }
  }
  out += " }";
  if (std::optional<argparse::Subcommand> sub = matches.take_subcommand()) {
    out += ' ';
    out += describe(sub->matches);
  }
  return out;
}

std::string parse_and_describe(std::vector<std::string_view> argv) {
  argparse::Result<Matches> result = argparse::parse(test_grammar::kTool, argv);
  if (!result)
    return std::string(kind_name(result.error().kind())) + ": " + result.error().message();
  return describe(*result);
}

struct Accepted {
  std::vector<std::string_view> argv;
  std::string expected;
};

TEST(Matching, AcceptedCommandLines) {
  const std::string put_defaults = R"( count=3(d) verbose=false(d) quiet=false(d) })";
  const std::vector<Accepted> cases = {
      // positionals in order, defaults filling the rest
      {{"tool", "put", "k"}, R"(tool{ } put{ key="k" mode="fast"(d))" + put_defaults},
      {{"tool", "put", "k", "slow"}, R"(tool{ } put{ key="k" mode="slow")" + put_defaults},
      // --name value and --name=value; options before, between, after positionals
      {{"tool", "put", "--count", "5", "k", "slow"},
       R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "k", "--count=5", "slow"},
       R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "k", "slow", "--count", "5"},
       R"(tool{ } put{ key="k" mode="slow" count=5 verbose=false(d) quiet=false(d) })"},
      // short options: following, attached, attached after '=', empty after '='
      {{"tool", "put", "-m", "hi", "k"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "-mhi", "k"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "-m=hi", "k"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="hi" verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "-m=", "k"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="" verbose=false(d) quiet=false(d) })"},
      // a cluster of flags ending in an option that takes the next element
      {{"tool", "put", "-vm", "note", "k"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="note" verbose=true quiet=false(d) })"},
      // a value that begins with '-' can be attached; "-" alone is a value
      {{"tool", "put", "--message=-x", "k", "-"},
       R"(tool{ } put{ key="k" mode="-" count=3(d) message="-x" verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "k", "--message", ""},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) message="" verbose=false(d) quiet=false(d) })"},
      // after "--" every element is a positional value
      {{"tool", "put", "--", "-k", "--count"},
       R"(tool{ } put{ key="-k" mode="--count")" + put_defaults},
      // the hidden alias is recorded under the command's own name
      {{"tool", "store", "k"}, R"(tool{ } put{ key="k" mode="fast"(d))" + put_defaults},
      // appended values in command-line order
      {{"tool", "put", "--tag", "a", "k", "--tag=b"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=3(d) verbose=false(d) quiet=false(d) tag="a","b" })"},
      // the largest numbers; a path keeps bytes that are not UTF-8
      {{"tool", "put", "k", "--count", "18446744073709551615", "--limit", "4294967295"},
       R"(tool{ } put{ key="k" mode="fast"(d) count=18446744073709551615 limit=4294967295 verbose=false(d) quiet=false(d) })"},
      {{"tool", "put", "k", "--from-file", "dir/\xff.txt"},
       "tool{ } put{ key=\"k\" mode=\"fast\"(d) count=3(d) verbose=false(d) quiet=false(d) "
       "file=\"dir/\xff.txt\" }"},
      {{"tool", "put", "caf\xc3\xa9 \xe2\x86\x92"},
       "tool{ } put{ key=\"caf\xc3\xa9 \xe2\x86\x92\" mode=\"fast\"(d)" + put_defaults},
      // a trailing list: after its first word, hyphen words and "--" are words
      {{"tool", "say", "bob", "hello", "--loud", "-x", "--", "-h"},
       R"(tool{ } say{ speaker="bob" loud=false(d) words="hello","--loud","-x","--","-h" })"},
      {{"tool", "say", "--loud", "bob", "hi"},
       R"(tool{ } say{ speaker="bob" loud=true words="hi" })"},
      {{"tool", "say", "bob"}, R"(tool{ } say{ speaker="bob" loud=false(d) })"},
      // a many-valued positional that is not trailing lets options in between
      {{"tool", "cat", "a", "b", "-n", "c"}, R"(tool{ } cat{ files="a","b","c" number=true })"},
      // nested subcommands, by name and by alias
      {{"tool", "job", "start", "7", "--period", "60"},
       R"(tool{ } job{ dry_run=false(d) } start{ id="7" period=60 fast=false(d) })"},
      {{"tool", "job", "--dry-run", "halt"}, R"(tool{ } job{ dry_run=true } stop{ })"},
      // a hidden command parses like any other; a required option
      {{"tool", "secret"}, R"(tool{ } secret{ })"},
      {{"tool", "need", "--name", "x"}, R"(tool{ } need{ name="x" level=1(d) })"},
      // the program name is not matched, whatever its path
      {{"/usr/local/bin/other", "secret"}, R"(tool{ } secret{ })"},
  };
  for (const Accepted& c : cases) {
    std::string line;
    for (std::string_view word : c.argv) line += std::string(word) + ' ';
    EXPECT_EQ(parse_and_describe(c.argv), c.expected) << line;
  }
}

TEST(Matching, ProgramNameIsTheLastPathComponent) {
  using test_grammar::kTool;
  const std::vector<std::pair<std::vector<std::string_view>, std::string_view>> cases = {
      {{"tool"}, "tool"},
      {{"/usr/local/bin/mytool", "x"}, "mytool"},
      {{"./build/mytool"}, "mytool"},
      {{}, "tool"},        // an empty vector shows the root's own name
      {{""}, "tool"},      // so do an empty program name
      {{"dir/"}, "tool"},  // and a path that ends in a separator
  };
  for (const auto& [argv, expected] : cases)
    EXPECT_EQ(argparse::program_name(kTool, argv), expected);

  const std::vector<std::string_view> argv = {"/opt/x/mytool", "job", "start"};
  argparse::Result<Matches> result = argparse::parse(kTool, argv);
  ASSERT_FALSE(result);
  EXPECT_NE(result.error().message().find("\n\nUsage: mytool job start [OPTIONS] <ID>\n"),
            std::string::npos)
      << result.error().message();
}

TEST(Matching, EmptyVectorIsLikeProgramNameAlone) {
  for (const std::vector<std::string_view>& argv :
       {std::vector<std::string_view>{}, std::vector<std::string_view>{"tool"}}) {
    argparse::Result<Matches> result = argparse::parse(test_grammar::kTool, argv);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().kind(), argparse::ParseErrorKind::HelpOnEmptyCommandLine);
    EXPECT_EQ(result.error().message(), argparse::help_text(test_grammar::kTool, "tool"));
  }
}

// A long line: a many-valued positional split by a many-valued option and a
// flag keeps every word, in order, on each side.
TEST(Matching, LongListsKeepEveryWordInOrder) {
  constexpr std::size_t kHalf = 50'000;
  std::vector<std::string> files;
  std::vector<std::string> also;
  for (std::size_t i = 0; i < kHalf; ++i) {
    files.push_back("f" + std::to_string(i));
    also.push_back("a" + std::to_string(i));
  }
  std::vector<std::string_view> argv = {"tool", "cat"};
  argv.insert(argv.end(), files.begin(), files.end() - 1);
  argv.push_back("--also");
  argv.insert(argv.end(), also.begin(), also.end());
  argv.push_back("-n");
  argv.push_back(files.back());

  argparse::Result<Matches> result = argparse::parse(test_grammar::kTool, argv);
  ASSERT_TRUE(result) << result.error().message();
  std::optional<argparse::Subcommand> cat = result->take_subcommand();
  ASSERT_TRUE(cat);
  const std::optional<std::vector<std::filesystem::path>> taken_files =
      cat->matches.take_all<std::filesystem::path>("files");
  ASSERT_TRUE(taken_files);
  EXPECT_TRUE(std::equal(taken_files->begin(), taken_files->end(), files.begin(), files.end()));
  EXPECT_EQ(cat->matches.take_all<std::string>("also"), also);
  EXPECT_EQ(cat->matches.take_one<bool>("number"), true);
}

// Parses share nothing mutable: many at once on several threads agree with
// one parse alone.
TEST(Matching, ConcurrentParsesNeedNoLock) {
  const std::vector<std::string_view> argv = {"tool", "job", "start", "7", "--period", "60"};
  const std::string expected = parse_and_describe(argv);
  std::vector<std::string> mismatches(4);
  std::vector<std::thread> threads;
  for (std::string& mismatch : mismatches) {
    threads.emplace_back([&mismatch, &argv, &expected] {
      for (int i = 0; i < 200 && mismatch.empty(); ++i) {
        std::string now = parse_and_describe(argv);
        if (now != expected) mismatch = now;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& mismatch : mismatches) EXPECT_EQ(mismatch, "");
}

}  // namespace
