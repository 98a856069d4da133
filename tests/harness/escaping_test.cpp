// JSON strings and XML text as the json and junit formats write them.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "report/json_text.h"
#include "report/xml_text.h"

namespace {

using Cases = std::vector<std::pair<std::string, std::string>>;

TEST(Escaping, JsonStrings) {
  const Cases cases{
      {"plain", R"("plain")"},
      {"say \"hi\" \\ now", R"("say \"hi\" \\ now")"},
      {"a\nb\rc\td", R"("a\nb\rc\td")"},
      {std::string("nul\0\x01\x1b\x7f", 7), "\"nul\\u0000\\u0001\\u001b\x7f\""},
      {"\xE2\x86\x92 kept", "\"\xE2\x86\x92 kept\""},
      {"bad \xFF\xFE end", "\"bad \xEF\xBF\xBD\xEF\xBF\xBD end\""},
  };
  for (const auto& [input, expected] : cases) {
    std::string out;
    kiv::harness::detail::append_json_string(out, input);
    EXPECT_EQ(out, expected);
  }
  // The count is the largest 64-bit value, which a double could not hold exactly. Seconds have six
  // decimals, and the line brings its own newline.
  EXPECT_EQ(kiv::harness::detail::JsonObject()
                .text("type", "test")
                .number("count", 18446744073709551615u)
                .boolean("ignore", false)
                .seconds("exec_time", 0.25)
                .line(),
            "{\"type\": \"test\", \"count\": 18446744073709551615, \"ignore\": false, "
            "\"exec_time\": 0.250000}\n");
}

TEST(Escaping, XmlTextAndAttributes) {
  // An escape character is not allowed in XML 1.0 even as a reference, so it is replaced; C3 opens
  // a two-byte character that never ends.
  const Cases text_cases{
      {"a < b && c > d", "a &lt; b &amp;&amp; c &gt; d"},
      {"quote \" and ' stay", "quote \" and ' stay"},
      {"lines\n\tand tabs\r", "lines\n\tand tabs\r"},
      {"esc \x1b[31m", "esc \xEF\xBF\xBD[31m"},
      {"bad \xC3", "bad \xEF\xBF\xBD"},
      {"\xE2\x80\x94 dash", "\xE2\x80\x94 dash"},
  };
  for (const auto& [input, expected] : text_cases) {
    std::string out;
    kiv::harness::detail::append_xml_text(out, input);
    EXPECT_EQ(out, expected);
  }
  std::string attribute;
  // Line breaks and tabs become references here, because an XML parser turns bare ones in an
  // attribute into spaces.
  kiv::harness::detail::append_xml_attribute(attribute, "say \"x\" <&>\n\tnext\r");
  EXPECT_EQ(attribute, "\"say &quot;x&quot; &lt;&amp;&gt;&#10;&#9;next&#13;\"");
}

}  // namespace
