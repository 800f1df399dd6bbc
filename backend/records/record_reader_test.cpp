/*
 * Checks the reader through two sample records: which JSON forms each member type takes, and the
 * type, location and input of the problem for the rest. Refusals mostly go through problems_of,
 * which turns the thrown ValidationError into a list, while accepted values are read directly and
 * compared. The last two tests leave the reader aside and check parse_integer and the JSON form of
 * a problem.
 */
#include "records/record_reader.hpp"

#include <gtest/gtest.h>

#include <array>

namespace trovella::records {
namespace {

namespace json = boost::json;

// Nested in Sample both as a list element and as a single member, so locations with and without a
// position can be checked.
struct Item {
  std::string name;
  std::int64_t size = 0;
  static constexpr std::array<std::string_view, 1> required_members{"name"};
};
BOOST_DESCRIBE_STRUCT(Item, (), (name, size))

struct Sample {
  std::string host;
  std::int64_t port = 8989;
  bool enabled = true;
  std::vector<std::string> tags;
  std::vector<Item> items;
  Item main;
  // `main` is not listed, so it may be absent even though Item requires a name; that rule applies
  // only once an object is given for it.
  static constexpr std::array<std::string_view, 1> required_members{"host"};
};
// The order given here is the order in which members are read, and so the order of the reported
// problems.
BOOST_DESCRIBE_STRUCT(Sample, (), (host, port, enabled, tags, items, main))

std::vector<Problem> problems_of(std::string_view document, Source source = Source::json) {
  // Returns an empty list when the document is accepted, so callers check the size before they
  // index. A JSON syntax error is not a ValidationError and passes through, failing the test.
  try {
    read<Sample>(json::parse(document), {"body"}, source);
  } catch (const ValidationError& e) {
    return e.problems();
  }
  return {};
}

TEST(RecordReader, IntegerForms) {
  struct Case {
    std::string port;  // JSON text of the value
    std::optional<std::int64_t> read;
    std::string problem;
  };
  // An empty `read` means the form must be refused with the named problem. "1e3" and 8989.0 arrive
  // as doubles and pass for having no fraction, whereas the string "8989.0" is refused for its
  // point.
  const Case cases[] = {
      {"8989", 8989, ""},
      {R"("8989")", 8989, ""},
      {R"(" 8989 ")", 8989, ""},
      {R"("-12")", -12, ""},
      {R"("+7")", 7, ""},
      {"8989.0", 8989, ""},
      {"1e3", 1000, ""},
      {R"("")", {}, "int_parsing"},
      {R"("abc")", {}, "int_parsing"},
      {R"("89 89")", {}, "int_parsing"},
      {R"("8989.0")", {}, "int_parsing"},
      {"8989.5", {}, "int_from_float"},
      {"null", {}, "int_type"},
      {"true", {}, "int_type"},
      {"[]", {}, "int_type"},
      {"18446744073709551615", {}, "int_parsing_size"},
      {R"("99999999999999999999")", {}, "int_parsing_size"},
  };
  for (const Case& c : cases) {
    // Names the failing case in the output, since all cases share the same assertions.
    SCOPED_TRACE(c.port);
    std::string document = R"({"host": "h", "port": )" + c.port + "}";
    if (c.read) {
      EXPECT_EQ(read<Sample>(json::parse(document), {"body"}).port, *c.read);
    } else {
      auto problems = problems_of(document);
      ASSERT_EQ(problems.size(), 1u);
      EXPECT_EQ(problems[0].type, c.problem);
      // The extra parentheses keep the preprocessor from splitting the braced list at its comma.
      EXPECT_EQ(problems[0].loc, (json::array{"body", "port"}));
      // The input keeps the form it was sent in: a refused "abc" comes back as a string.
      EXPECT_EQ(problems[0].input, json::parse(c.port));
    }
  }
}

TEST(RecordReader, OtherFormsAreRefused) {
  struct Case {
    std::string document;
    std::string type;
    json::array loc;
  };
  // Each document holds exactly one fault, so a second problem would mean that one refusal had set
  // off another. The outermost array is refused before any step is pushed, which leaves the
  // location at ["body"].
  const Case cases[] = {
      {R"({"host": 5})", "string_type", {"body", "host"}},
      {R"({"host": null})", "string_type", {"body", "host"}},
      {R"({"host": "h", "enabled": "true"})", "bool_type", {"body", "enabled"}},
      {R"({"host": "h", "enabled": 1})", "bool_type", {"body", "enabled"}},
      {R"({"host": "h", "tags": "a,b"})", "list_type", {"body", "tags"}},
      {R"({"host": "h", "tags": ["a", 2]})", "string_type", {"body", "tags", 1}},
      {R"({"host": "h", "main": []})", "model_attributes_type", {"body", "main"}},
      {R"({"host": "h", "items": [{"name": "a"}, {"name": "b", "size": "x"}]})", "int_parsing",
       {"body", "items", 1, "size"}},
      {R"({"host": "h", "items": [{"name": "a"}, {"size": 1}]})", "missing",
       {"body", "items", 1, "name"}},
      {R"([1, 2])", "model_attributes_type", {"body"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    auto problems = problems_of(c.document);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].type, c.type);
    EXPECT_EQ(problems[0].loc, c.loc);
  }
}

TEST(RecordReader, MissingMembersAndDefaults) {
  // Two faults and one unknown member: the unknown one adds nothing, and the missing host does not
  // stop port from being read.
  auto problems = problems_of(R"({"port": "x", "other": 1})");
  ASSERT_EQ(problems.size(), 2u) << "every problem is reported, in member order";
  EXPECT_EQ(problems[0].type, "missing");
  EXPECT_EQ(problems[0].loc, (json::array{"body", "host"}));
  EXPECT_EQ(problems[0].msg, "Field required");
  // For a missing member the input is the whole object that lacks it.
  EXPECT_EQ(problems[0].input, json::parse(R"({"port": "x", "other": 1})"));
  EXPECT_EQ(problems[1].type, "int_parsing");

  // Item's own default applies inside `main`, where size is absent, just as Sample's defaults do
  // outside it.
  Sample sample = read<Sample>(json::parse(R"({"host": "h", "unknown": [1], "main": {"name": "m"}})"),
                               {"body"});
  EXPECT_EQ(sample.port, 8989);
  EXPECT_TRUE(sample.enabled);
  EXPECT_EQ(sample.main.name, "m");
  EXPECT_TRUE(sample.items.empty());
}

TEST(RecordReader, TextSourcesReadWordsAsBooleans) {
  // "Yes" covers the case folding; "0" is a word here, not a number.
  for (auto [text, value] : {std::pair{"true", true}, {"0", false}, {"Yes", true}, {"off", false}}) {
    json::object query{{"host", "h"}, {"enabled", text}};
    EXPECT_EQ(read<Sample>(query, {"query"}, Source::text).enabled, value) << text;
  }
  auto problems = problems_of(R"({"host": "h", "enabled": "maybe"})", Source::text);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].type, "bool_parsing");

  // Only host is reported, because the other members have defaults.
  problems = problems_of(R"({})", Source::text);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_TRUE(problems[0].input.is_null()) << "a missing parameter echoes no document";
}

TEST(RecordReader, AnswersOfServersTakeNullForAbsent) {
  // Null takes the default where a member may be missing...
  Sample sample = read<Sample>(json::parse(R"({"host": "h", "port": null, "tags": null, "main": null})"),
                               {"answer"}, Source::answer);
  EXPECT_EQ(sample.port, 8989);
  EXPECT_TRUE(sample.tags.empty());
  // ...is missing where a member is required, and stays refused in requests.
  auto problems = problems_of(R"({"host": null})", Source::answer);
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].type, "missing");
  EXPECT_EQ(problems[0].loc, (json::array{"body", "host"}));
  // Read with the default Source::json, where null is a value of the wrong type rather than an
  // absent one.
  EXPECT_EQ(problems_of(R"({"host": "h", "port": null})").at(0).type, "int_type");
}

TEST(RecordReader, IntegerTexts) {
  EXPECT_EQ(parse_integer(" 603 "), 603);
  EXPECT_EQ(parse_integer("-1"), -1);
  // The last text has twenty digits and exceeds even an unsigned 64-bit integer, so the conversion
  // itself reports it.
  for (std::string_view text : {"", "60x", "6.0", "99999999999999999999"})
    EXPECT_EQ(parse_integer(text), std::nullopt) << text;
}

TEST(RecordReader, ProblemsAsJson) {
  Problem problem{"json_invalid", {"body", 3}, "JSON decode error", json::object{},
                  {{"error", "Expecting value"}}};
  // Comparing exact text works because a Boost.JSON object keeps its keys in insertion order.
  EXPECT_EQ(json::serialize(to_json(problem)),
            R"({"type":"json_invalid","loc":["body",3],"msg":"JSON decode error","input":{},"ctx":{"error":"Expecting value"}})");
  problem.ctx.clear();
  EXPECT_FALSE(to_json(problem).as_object().contains("ctx"));
}

}  // namespace
}  // namespace trovella::records
