/*
 * Checks the exact text that JsonWriter and the record templates produce, byte for byte. Most
 * cases go through json_text, which builds a fresh writer over an empty string, so no state passes
 * from one case to the next. The JsonWriter tests feed it Boost.JSON values; the RecordWriter
 * tests feed it described structs, whose members are walked at compile time, and compare ListText,
 * filled element by element, with json_text of the whole list.
 */
#include "records/json_writer.hpp"

#include "records/record_writer.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <limits>
#include <set>

namespace trovella::records {
namespace {

namespace json = boost::json;

// Empty containers stay on one line, "[]" and "{}", because close() breaks the line only when
// something was written inside.
TEST(JsonWriter, IndentedLayout) {
  json::value value = json::parse(R"({"a": {"b": 1, "c": true}, "d": [], "e": {}, "f": "x"})");
  EXPECT_EQ(json_text(value, JsonLayout::indented_ascii),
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

TEST(JsonWriter, SpacedAndCompactLayouts) {
  json::value value = json::parse(R"({"type": "progress", "id": "movie-12", "list": [1, 2], "n": null})");
  EXPECT_EQ(json_text(value, JsonLayout::spaced_ascii),
            R"({"type": "progress", "id": "movie-12", "list": [1, 2], "n": null})");
  EXPECT_EQ(json_text(value), R"({"type":"progress","id":"movie-12","list":[1,2],"n":null})");
}

TEST(JsonWriter, StringsAreValidUtf8) {
  struct Case {
    std::string text;
    std::string compact;  // characters outside ASCII as they are
    std::string ascii;    // as \u escapes
  };
  const Case cases[] = {
      {"Caf\xc3\xa9", "\"Caf\xc3\xa9\"", R"("Caf\u00e9")"},
      {"\xe2\x82\xac", "\"\xe2\x82\xac\"", R"("\u20ac")"},
      {"\xf0\x9f\x98\x80", "\"\xf0\x9f\x98\x80\"", R"("\ud83d\ude00")"},
      {"a\"b\\c", R"("a\"b\\c")", R"("a\"b\\c")"},
      {"line\nfeed\ttab\x01", R"("line\nfeed\ttab\u0001")", R"("line\nfeed\ttab\u0001")"},
      {"\x7f", "\"\x7f\"", "\"\x7f\""},
      // Not UTF-8: Latin-1 bytes, a lone continuation byte, a cut sequence,
      // an overlong form, a surrogate, a value beyond U+10FFFF.
      {"Caf\xe9", "\"Caf\xef\xbf\xbd\"", R"("Caf\ufffd")"},
      {"\xff\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\"", R"("\ufffd\ufffd")"},
      {"x\xe2\x82", "\"x\xef\xbf\xbd\xef\xbf\xbd\"", R"("x\ufffd\ufffd")"},
      {"\xc0\xaf", "\"\xef\xbf\xbd\xef\xbf\xbd\"", R"("\ufffd\ufffd")"},
      {"\xed\xa0\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"", R"("\ufffd\ufffd\ufffd")"},
      {"\xf4\x90\x80\x80", "\"\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd\"",
       R"("\ufffd\ufffd\ufffd\ufffd")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.compact);
    // The string is built from raw bytes, not parsed: json::parse refuses invalid UTF-8 by
    // default, so the broken sequences would never reach the writer.
    EXPECT_EQ(json_text(json::string(c.text)), c.compact);
    EXPECT_EQ(json_text(json::string(c.text), JsonLayout::spaced_ascii), c.ascii);
    EXPECT_EQ(json::parse(c.compact), json::parse(c.ascii)) << "both read back alike";
    // Plain bytes are passed over eight at a time: the same anywhere in a
    // longer text.
    for (std::size_t before = 1; before <= 16; ++before) {
      // Shifts the text through every offset within an eight-byte word, twice over. With 8 bytes
      // before, the first word is skipped whole and the next starts at the text; with 3, the first
      // word already mixes both. The nine bytes after it leave a full word to skip once the text
      // is done.
      std::string plain(before, 'x');
      std::string inner = c.compact.substr(1, c.compact.size() - 2);
      EXPECT_EQ(json_text(json::string(plain + c.text + "yyyyyyyyy")), "\"" + plain + inner + "yyyyyyyyy\"")
          << before << " bytes before";
    }
  }
  EXPECT_EQ(json_text(json::object{{"n\xe9", 1}}), "{\"n\xef\xbf\xbd\":1}") << "keys too";
}

TEST(JsonWriter, NumbersAsPythonWritesThem) {
  struct Case {
    double number;
    std::string written;
  };
  // The switch of notation is tested on both sides. 1e-4 has exponent -4, so point is -3 and three
  // zeros follow "0."; 1e-5 gives point -4 and turns scientific. 1e15 gives point 16, still plain;
  // 1e16 gives 17.
  const Case cases[] = {
      {8989.5, "8989.5"},   {5.5, "5.5"},       {5.0, "5.0"},         {-0.0, "-0.0"},
      {0.1, "0.1"},         {1e-4, "0.0001"},   {1e-5, "1e-05"},      {1.5e-7, "1.5e-07"},
      {1e15, "1000000000000000.0"},             {1e16, "1e+16"},      {1.25e100, "1.25e+100"},
      {123456789012345678.0, "1.2345678901234568e+17"},              {-2.5, "-2.5"},
      {std::numeric_limits<double>::infinity(), "null"},
  };
  for (const Case& c : cases) EXPECT_EQ(json_text(json::value(c.number)), c.written);
  // 18446744073709551615 exceeds int64, so it is parsed as uint64; its 20 digits fill exactly the
  // room write_integer makes. 1.0 stays a double and keeps its ".0".
  EXPECT_EQ(json_text(json::parse("[3, -4, 18446744073709551615, 1.0]")), "[3,-4,18446744073709551615,1.0]");
}

struct Inner {
  std::string name;
  std::optional<std::int64_t> size;
};
// The order in this list is the order of the keys in the text.
BOOST_DESCRIBE_STRUCT(Inner, (), (name, size))

struct Outer {
  std::int64_t id = 0;
  bool flag = false;
  std::vector<Inner> inners;
  std::set<std::array<std::int64_t, 2>> pairs;
  // A default Outer holds an empty Inner here, the first alternative.
  std::variant<Inner, std::string> either;
};
BOOST_DESCRIBE_STRUCT(Outer, (), (id, flag, inners, pairs, either))

TEST(RecordWriter, WritesMembersInOrder) {
  Outer outer{.id = 7, .flag = true, .inners = {{"a", 1}, {"b\xff", std::nullopt}},
              .pairs = {{2, 1}, {1, 2}}, .either = "x"};
  // Compact keys come ready-made from CompactKey, while the spaced layout below goes through
  // key(), so both paths need checking. The set sorts its pairs, hence [1,2] first.
  EXPECT_EQ(json_text(outer),
            "{\"id\":7,\"flag\":true,\"inners\":[{\"name\":\"a\",\"size\":1},"
            "{\"name\":\"b\xef\xbf\xbd\",\"size\":null}],\"pairs\":[[1,2],[2,1]],\"either\":\"x\"}");
  EXPECT_EQ(json_text(outer, JsonLayout::spaced_ascii),
            R"({"id": 7, "flag": true, "inners": [{"name": "a", "size": 1}, {"name": "b\ufffd", "size": null}], )"
            R"("pairs": [[1, 2], [2, 1]], "either": "x"})");
}

TEST(RecordWriter, ListTextIsTheTextOfTheWholeList) {
  Outer second{.id = 2, .inners = {{"c", 3}}, .either = Inner{"d", std::nullopt}};
  // No element, one, and several: the cases that differ in commas.
  for (const std::vector<Outer>& list : {std::vector<Outer>{}, {Outer{}}, {Outer{}, second, second}}) {
    ListText text;
    for (const Outer& element : list) text.add(element);
    EXPECT_EQ(text.finish(), json_text(list));
  }
}

}  // namespace
}  // namespace trovella::records
