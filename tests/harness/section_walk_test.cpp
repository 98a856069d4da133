/*
 * Drives SectionWalk by hand: passes() runs a body again and again until the walk says that no
 * pass is left, and most cases compare the trace of each pass with the one expected. The bodies
 * never hand the walk to KIV_SECTION, which finds the running one by itself, as
 * SectionWalk::current() does. The last case needs no walk and checks the text form of a path of
 * steps.
 */
#include "authoring/section_walk.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kiv/harness/section.h"

namespace {

using kiv::harness::detail::SectionStep;
using kiv::harness::detail::SectionWalk;

// Runs `body` pass after pass as a case's execution does, the throw of a
// stopping check caught; what each pass did, one text a pass.
std::vector<std::string> passes(SectionWalk& walk, const std::function<void(std::string&)>& body) {
  std::vector<std::string> done;
  do {
    walk.start_pass();
    // Declared outside the try block, so that what the body wrote before a throw is kept and the
    // "!" lands behind it.
    std::string trace;
    try {
      body(trace);
    } catch (int) {
      trace += "!";
    }
    done.push_back(trace);
  } while (walk.another_pass());
  return done;
}

TEST(SectionWalk, RunsEachLeafOnceAndTheSectionsAfterAStopOnLaterPasses) {
  SectionWalk walk;
  const auto body = [](std::string& trace) {
    trace += "s";
    KIV_SECTION("a") {
      KIV_SECTION("a1") {
        trace += "1";
        throw 1;  // stops the pass before a2 is ever seen
      }
      KIV_SECTION("a2") {
        trace += "2";
      }
    }
    KIV_SECTION("b") {
      trace += "b";
    }
    // Nested on one line: each entry's variable has a name of its own.
    // clang-format off
    KIV_SECTION("c") { KIV_SECTION("c1") { trace += "c"; } }
    // clang-format on
    trace += "t";
  };
  // Pass 1 throws in a1, before a2, b or c is reached. Pass 2 passes over a1 and finds a2, and the
  // next two take b and c. Only the pass that was stopped lacks the "t" of the tail.
  EXPECT_EQ(passes(walk, body), (std::vector<std::string>{"s1!", "s2t", "sbt", "sct"}));
  EXPECT_EQ(walk.notes(), "");
}

TEST(SectionWalk, APassThatReachesNoNewSectionEndsThePassesAndNotesTheRest) {
  SectionWalk walk;
  int pass = 0;
  const auto body = [&](std::string& trace) {
    if (++pass == 2) throw 2;  // the set-up fails on the second pass
    KIV_SECTION("a") {
      trace += "a";
    }
    KIV_SECTION("b") {
      trace += "b";
    }
  };
  // Pass 1 runs a and sees b without entering it. Pass 2 throws before any section, so
  // another_pass() has to give up here, or the loop in passes() would go on for ever.
  EXPECT_EQ(passes(walk, body), (std::vector<std::string>{"a", "!"}));
  EXPECT_NE(walk.notes().find("note: section 'b' ("), std::string::npos) << walk.notes();
  EXPECT_NE(walk.notes().find(") did not run: the passes ended before one reached it\n"),
            std::string::npos);
}

TEST(SectionWalk, AFollowingWalkEntersItsPathAloneOnOnePass) {
  std::vector<SectionStep> path;
  const auto body = [&path](std::string& trace) {
    KIV_SECTION("x") {
      trace += "x";
      KIV_SECTION("w") {
        trace += "w";
      }
      KIV_SECTION("y") {
        trace += "y";
        // Taken inside y, while both x and y are entered, so the path holds the two steps.
        path = SectionWalk::current()->pass_steps();
      }
    }
    KIV_SECTION("z") {
      trace += "z";
    }
  };
  {
    SectionWalk walk;
    EXPECT_EQ(passes(walk, body), (std::vector<std::string>{"xw", "xy", "z"}));
  }
  EXPECT_EQ(kiv::harness::detail::section_path_text(path), "'x' > 'y'");
  SectionWalk following(path);
  // x is entered because it lies on the way to y, while w and z are off the path and stay out of
  // the trace.
  EXPECT_EQ(passes(following, body), (std::vector<std::string>{"xy"}));
}

TEST(SectionWalk, StepsReadBackAndAnythingElseIsRefused) {
  // The names hold the comma that parts the fields of the encoded text, a line break, a quote and
  // a byte that is not valid UTF-8.
  const std::vector<SectionStep> steps{{"a.b,c", "dir/file.cpp", 12}, {"\n'\xff", "x.h", 1}};
  std::vector<SectionStep> read;
  ASSERT_TRUE(kiv::harness::detail::decode_section_steps(
      kiv::harness::detail::encode_section_steps(steps), read));
  EXPECT_EQ(read, steps);
  // Near misses of a valid text: a missing field, an empty first field, a number that is a letter,
  // negative or ten digits long, a trailing dot, and a first field of one character.
  for (const std::string_view text :
       {"61,1", ",1,78", "61,x,78", "61,1,78.", "6,1,78", "61,1234567890,78", "61,-1,78"}) {
    EXPECT_FALSE(kiv::harness::detail::decode_section_steps(text, read)) << text;
  }
}

}  // namespace
