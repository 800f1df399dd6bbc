/*
 * Parses or builds JSON values, writes them in both layouts and compares the exact text. The
 * string cases are also parsed again, which shows that escaping loses nothing.
 */
#include "records/json_text.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::records {
namespace {

namespace json = boost::json;

TEST(JsonText, IndentedLayout) {
  // Covers nesting and both kinds of empty container, which must stay on their key's line.
  json::value value = json::parse(R"({"a": {"b": 1, "c": true}, "d": [], "e": {}, "f": "x"})");
  EXPECT_EQ(indented_ascii_json(value),
            "{\n"
            "  \"a\": {\n"
            "    \"b\": 1,\n"
            "    \"c\": true\n"
            "  },\n"
            "  \"d\": [],\n"
            "  \"e\": {},\n"
            "  \"f\": \"x\"\n"
            "}");
}

TEST(JsonText, SpacedLayout) {
  json::value value = json::parse(R"({"type": "progress", "id": "movie-12", "list": [1, 2]})");
  // The input already has the expected blanks, so the output equals it; members keep the order in
  // which they were parsed.
  EXPECT_EQ(spaced_ascii_json(value), R"({"type": "progress", "id": "movie-12", "list": [1, 2]})");
}

TEST(JsonText, EverythingOutsideAsciiIsEscaped) {
  struct Case {
    std::string text;
    std::string written;
  };
  // The first three cases take two, three and four bytes of UTF-8, the last needing a surrogate
  // pair. 0x7F is still ASCII and stays unescaped.
  const Case cases[] = {
      {"Caf\xc3\xa9", R"("Caf\u00e9")"},
      {"\xe2\x82\xac", R"("\u20ac")"},
      {"\xf0\x9f\x98\x80", R"("\ud83d\ude00")"},
      {"a\"b\\c", R"("a\"b\\c")"},
      {"line\nfeed\ttab\x01", R"("line\nfeed\ttab\u0001")"},
      {"\x7f", "\"\x7f\""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(spaced_ascii_json(json::string(c.text)), c.written);
    EXPECT_EQ(json::parse(c.written).as_string(), c.text) << "reads back unchanged";
  }
}

}  // namespace
}  // namespace trovella::records
