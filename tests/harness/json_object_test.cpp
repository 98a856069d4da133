// The objects of the json format: one line each, keys and values as JSON
// strings (whose escaping the text core's tests hold).
#include <gtest/gtest.h>

#include "report/json_text.h"

namespace {

TEST(JsonObject, KeysAndValuesInOrderOnOneLine) {
  EXPECT_EQ(
      kiv::harness::detail::JsonObject()
          .text("type", "test")
          .text("name", "say \"hi\"\n")
          .number("count", 18446744073709551615u)
          .boolean("ignore", false)
          .seconds("exec_time", 0.25)
          .line(),
      "{\"type\": \"test\", \"name\": \"say \\\"hi\\\"\\n\", \"count\": 18446744073709551615, "
      "\"ignore\": false, \"exec_time\": 0.250000}\n");
}

}  // namespace
