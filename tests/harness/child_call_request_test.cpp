#include "authoring/child_call_request.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace std::string_literals;

// A case name may hold any byte, the separator and NUL too.
TEST(ChildCallRequest, ReadsBackWhatItWrote) {
  for (const std::string& name :
       {"table::row"s, "a:b"s, "line\nbreak \x1b[2J"s, "nul\0inside"s, "\xff\xfe"s}) {
    const kiv::harness::detail::ChildCallRequest written{name, 4294967295U, 3, 17, 2048};
    const auto read =
        kiv::harness::detail::decode_child_call(kiv::harness::detail::encode_child_call(written));
    ASSERT_TRUE(read.has_value()) << name;
    EXPECT_EQ(read->case_name, name);
    EXPECT_EQ(read->call, written.call);
    EXPECT_EQ(read->record, 3);
    EXPECT_EQ(read->out, 17);
    EXPECT_EQ(read->err, 2048);
  }
}

// A call on a pass inside sections names them; a fresh process follows them.
TEST(ChildCallRequest, CarriesTheSectionsOfTheCallsPass) {
  kiv::harness::detail::ChildCallRequest written{"stack", 2, 3, 4, 5};
  written.sections = {{"push", "tests/a.cpp", 7}, {"then: pop", "tests/a.cpp", 9}};
  const auto read =
      kiv::harness::detail::decode_child_call(kiv::harness::detail::encode_child_call(written));
  ASSERT_TRUE(read.has_value());
  EXPECT_EQ(read->case_name, "stack");
  EXPECT_EQ(read->sections, written.sections);
  for (const std::string_view text : {"1:3:4:5:61:", "1:3:4:5:61:62,x,63", "1:3:4:5:61:62,1"}) {
    EXPECT_FALSE(kiv::harness::detail::decode_child_call(text).has_value()) << text;
  }
}

// The variable comes from the environment, which anyone may set.
TEST(ChildCallRequest, RefusesAnythingItCouldNotHaveWritten) {
  for (const std::string_view text : {
           "",
           "1:3:4:5",              // no name
           "1:3:4:5:",             // an empty name
           "1:3:4:5:616",          // half a byte
           "1:3:4:5:6G",           // not hexadecimal
           "1:3:4:5:6A",           // not as written: lower case
           "0:3:4:5:61",           // calls count from 1
           "4294967296:3:4:5:61",  // more calls than are counted
           "1:-3:4:5:61",
           "1:+3:4:5:61",
           "1:3:4::61",
           "1:3:4:99999999999:61",
           "1:3:4:5 :61",
       }) {
    EXPECT_FALSE(kiv::harness::detail::decode_child_call(text).has_value()) << text;
  }
}

}  // namespace
