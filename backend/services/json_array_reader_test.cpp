/*
 * Checks that a JSON array read in pieces of varied size gives the same elements and the same
 * first fault as one read whole. The array tests feed literal text to a JsonArrayReader and
 * collect in its callback what is handed over, mostly as serialized text so that results compare
 * as plain strings. One test reads each element both from the tape and through its JSON value and
 * compares the two. The last exercises the key lookup of MemberFilter without a reader.
 */
#include "services/json_array_reader.hpp"

#include "services/answer_reader.hpp"
#include "testing/filtered_item.hpp"

#include <boost/json.hpp>
#include <gtest/gtest.h>

namespace trovella::services {
namespace {

namespace json = boost::json;

constexpr std::string_view kUrl = "http://upstream/list";

using Item = testing::FilteredItem;

// The elements as `reader` builds them from `text` cut into pieces of
// `piece` bytes, or the text of what finish() throws.
struct Outcome {
  std::vector<std::string> elements;
  std::string fault;
};

// `piece` must be at least 1, or the loop over the text would never advance. Elements handed over
// before a fault stay in the outcome beside it. For empty text write() is not called, and finish()
// alone has to find the fault.
Outcome read_in_pieces(std::string_view text, std::size_t piece) {
  Outcome outcome;
  JsonArrayReader reader(std::string(kUrl), filter_for<Item>(),
                         [&outcome](const ArrayElement& array_element, std::size_t index) {
                           EXPECT_EQ(index, outcome.elements.size());
                           const json::value& element = array_element.value();
                           outcome.elements.push_back(json::serialize(element));
                           // Elements may be scalars or lack a title, and at() throws on a missing
                           // key, so both are checked first. The throw does not leave write(): the
                           // handler keeps it, builds nothing more, and finish() rethrows it
                           // unless the text proves not to be JSON.
                           if (element.is_object() && element.get_object().contains("title") &&
                               element.at("title") == "refused")
                             throw MalformedAnswer("element refused");
                         });
  try {
    for (std::size_t at = 0; at < text.size(); at += piece) reader.write(text.substr(at, piece));
    reader.finish();
  } catch (const MalformedAnswer& e) {
    outcome.fault = e.what();
  }
  return outcome;
}

// Every cut of the text gives what reading it in one piece gives.
Outcome read_every_way(std::string_view text) {
  Outcome whole = read_in_pieces(text, std::max<std::size_t>(text.size(), 1));
  for (std::size_t piece : {1, 2, 3, 7}) {
    SCOPED_TRACE(piece);
    Outcome cut = read_in_pieces(text, piece);
    EXPECT_EQ(cut.elements, whole.elements);
    EXPECT_EQ(cut.fault, whole.fault);
  }
  return whole;
}

TEST(JsonArrayReader, KeepsWhatTheRecordsReadInAnyKeyOrder) {
  // Unknown members of every kind are dropped wherever they stand; the file's
  // other keys stay as nulls; raw stays whole; escapes, characters beyond the
  // basic plane and numbers come through as a whole parse gives them.
  std::string text = R"( [
    {"unknown": {"id": [1, {"title": "x"}]}, "title": "Am\u00e9lie \ud83d\ude00 \"q\" 東京", "id": 18446744073709551615,
     "parts": [{"name": "a", "size": 3}, {"other": []}], "file": {"path": "/m", "size": 10, "deep": {"a": [1]}},
     "raw": {"n": [1.5, -2, true, null, "s"]}, "after": "dropped"},
    {"raw": 1e300, "file": {}, "id": -7},
    {"parts": null, "file": null},
    "not an object", 12, []
  ] )";
  Outcome outcome = read_every_way(text);
  EXPECT_EQ(outcome.fault, "");
  // In the first element `unknown` is skipped with the id and title nested in it; each part keeps
  // only its name, so one holding just `other` becomes {}; and the values in `file`, even the
  // object under `deep`, become null. Kept keys stay in the order of the text, and 1.5E0 is how
  // Boost.JSON serializes 1.5.
  const std::vector<std::string> expected = {
      R"({"title":"Amélie 😀 \"q\" 東京","id":18446744073709551615,"parts":[{"name":"a"},{}],)"
      R"("file":{"path":null,"size":null,"deep":null},"raw":{"n":[1.5E0,-2,true,null,"s"]}})",
      R"({"raw":1E300,"file":{},"id":-7})",
      R"({"parts":null,"file":null})",
      R"("not an object")",
      "12",
      "[]",
  };
  EXPECT_EQ(outcome.elements, expected);
}

TEST(JsonArrayReader, FaultsComeOutAsAWholeReadFindsThemFirst) {
  const std::string kBadEscape =
      R"(the answer is not JSON: a \u escape is not four hex digits or pairs a UTF-16 surrogate wrongly)";
  struct Case {
    std::string text;
    std::string fault;  // "" for none; "syntax" for what json::parse says of the text
    // How many elements the callback got, a refused one included: in `[1] [2]` the 1 is handed
    // over before the second array is found to be extra data.
    std::size_t elements;
  };
  // An object cut short is neither an array nor JSON, and a refused element can stand in a list
  // cut short. In both the syntax fault wins, since parsing goes on after the other fault is
  // noted.
  const Case cases[] = {
      {"[]", "", 0},
      {"", "syntax", 0},
      {"[{\"id\": 1}", "syntax", 1},
      {"[1] [2]", "syntax", 1},
      {"[1]\n x", "syntax", 1},
      {"[\"\xff\"]", "syntax", 0},
      // The parser names these otherwise when a piece ends inside the escape.
      {R"(["\udc00"])", kBadEscape, 0},
      {R"(["\ud83d\u0041"])", kBadEscape, 0},
      {R"(["\u12G4"])", kBadEscape, 0},
      {"{\"id\": 1}", "the answer is not a JSON array", 0},
      {"\"text\"", "the answer is not a JSON array", 0},
      {"{\"id\": 1", "syntax", 0},
      {"[{\"title\": \"refused\"}, {\"id\": 2}]", "element refused", 1},
      {"[{\"title\": \"refused\"}, {\"id\": 2}", "syntax", 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::string fault = c.fault;
    if (fault == "syntax") {
      json::error_code ec;
      json::parse(c.text, ec);
      ASSERT_TRUE(ec);
      fault = fmt::format("{}: the answer is not JSON: {}", kUrl, ec.message());
    } else if (!fault.empty() && fault != "element refused") {
      fault = fmt::format("{}: {}", kUrl, fault);
    }
    Outcome outcome = read_every_way(c.text);
    EXPECT_EQ(outcome.fault, fault);
    EXPECT_EQ(outcome.elements.size(), c.elements) << "elements are built until one is refused";
  }
}

TEST(JsonArrayReader, ReadsLongListsOfElementsLargerThanTheirFirstBlock) {
  // 300 elements of 40 KB each, each outgrowing the first block of the
  // arena it is built in.
  std::string text = "[";
  for (std::size_t i = 0; i < 300; ++i)
    text += fmt::format(R"({}{{"id": {}, "title": "{}"}})", i ? ", " : "", i, std::string(40000, 'a' + i % 26));
  text += "]";
  Outcome outcome = read_in_pieces(text, 64 * 1024);
  EXPECT_EQ(outcome.fault, "");
  ASSERT_EQ(outcome.elements.size(), 300u);
  // 299 % 26 is 13, so this title is all n; the one before it is all m, and bytes left over from
  // it would show.
  EXPECT_EQ(outcome.elements[299], fmt::format(R"({{"id":299,"title":"{}"}})", std::string(40000, 'a' + 299 % 26)));
}

TEST(JsonArrayReader, ReadsPlainElementsFromTheTapeAsFromTheirValues) {
  using testing::AnswerItem;
  // What reading an element gives: the record, or the fault's text.
  struct Read {
    std::optional<AnswerItem> record;
    std::string fault;
    bool operator==(const Read&) const = default;
  };
  // The text is wrapped in an array of one, so the places in the expected faults begin with
  // "items",0. Each reading catches its own fault inside the callback: thrown out of it, the first
  // would keep the second from running and come out of finish().
  auto read_each_way = [](const std::string& element_text, bool& plain) {
    std::pair<Read, Read> reads;  // through the element, through its value
    JsonArrayReader reader(std::string(kUrl), filter_for<AnswerItem>(),
                           [&](const ArrayElement& element, std::size_t i) {
                             // Asked of the tape directly, because read_answer falls back to the
                             // value without telling which way it took.
                             plain = records::read_plain<AnswerItem>(element.tape()).has_value();
                             try {
                               reads.first.record = read_answer<AnswerItem>(element, "items", i);
                             } catch (const MalformedAnswer& e) {
                               reads.first.fault = e.what();
                             }
                             try {
                               reads.second.record = read_answer<AnswerItem>(element.value(), {"items", i});
                             } catch (const MalformedAnswer& e) {
                               reads.second.fault = e.what();
                             }
                           });
    reader.write("[" + element_text + "]");
    reader.finish();
    return reads;
  };
  struct Case {
    std::string element;
    bool plain;  // read from the tape, without the value
    std::string fault;
  };
  // A form that is not plain need not be a fault: an id of "12" is passed over by the tape's
  // reader, then taken from the value. A repeated key goes on the tape each time it comes, so an
  // id given as null and then as 3 is not read plain, yet gives no fault.
  const Case cases[] = {
      {R"({"id": 1, "title": "t"})", true, ""},
      {R"({"other": {"id": "x"}, "id": 1, "title": "t", "year": 2000, "hasFile": true, "genres": ["a", "b"],
          "parts": [{"name": "p", "size": 3}, {"name": "q"}], "file": {"a": 1, "b": [2]}, "main": {"name": "m"}})",
       true, ""},
      {R"({"id": 1, "title": "t", "year": null, "genres": null, "main": null, "file": {}})", true, ""},
      // Forms that only the value's reader takes, or refuses.
      {R"({"id": "12", "title": "t"})", false, ""},
      {R"({"id": 12.0, "title": "t"})", false, ""},
      {R"({"id": 1.5, "title": "t"})", false, R"(malformed answer at ["items",0,"id"]: Input should be a valid integer, got a number with a fractional part)"},
      {R"({"id": 18446744073709551615, "title": "t"})", false, R"(malformed answer at ["items",0,"id"]: Unable to parse input string as an integer, exceeded maximum size)"},
      {R"({"id": null, "title": "t"})", false, R"(malformed answer at ["items",0,"id"]: Field required)"},
      {R"({"id": 1})", false, R"(malformed answer at ["items",0,"title"]: Field required)"},
      {R"({"id": 1, "title": "t", "hasFile": "true"})", false, R"(malformed answer at ["items",0,"hasFile"]: Input should be a valid boolean)"},
      {R"({"id": 1, "title": "t", "genres": [null]})", false, R"(malformed answer at ["items",0,"genres",0]: Input should be a valid string)"},
      {R"({"id": 1, "title": "t", "genres": "a"})", false, R"(malformed answer at ["items",0,"genres"]: Input should be a valid list)"},
      {R"({"id": 1, "title": "t", "parts": [{"size": 1}]})", false, R"(malformed answer at ["items",0,"parts",0,"name"]: Field required)"},
      {R"({"id": 1, "title": "t", "main": {"name": 5}})", false, R"(malformed answer at ["items",0,"main","name"]: Input should be a valid string)"},
      {R"({"id": 1, "title": "t", "file": []})", false, R"(malformed answer at ["items",0,"file"]: Input should be a valid dictionary or object to extract fields from)"},
      {R"("item")", false, R"(malformed answer at ["items",0]: Input should be a valid dictionary or object to extract fields from)"},
      // A key given twice: the value keeps the last.
      {R"({"id": 1, "id": 2, "title": "t"})", false, ""},
      {R"({"id": 1, "title": "t", "year": 5, "year": null})", false, ""},
      {R"({"id": null, "id": 3, "title": "t"})", false, ""},
      {R"({"id": 1, "title": "t", "file": {"a": 1, "a": 2}})", false, ""},
      {R"({"id": 1, "title": "t", "main": {"name": "a", "name": "b"}})", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    bool plain = false;
    auto [through_element, through_value] = read_each_way(c.element, plain);
    EXPECT_EQ(plain, c.plain);
    EXPECT_EQ(through_element.fault, c.fault);
    EXPECT_EQ(through_element.record.has_value(), c.fault.empty());
    EXPECT_TRUE(through_element == through_value);
  }
}

TEST(MemberFilter, FindsItsMembersAndNoOtherKeys) {
  // Few members and more than there are slots for them; names that share
  // their first eight bytes, or are the start of another.
  for (std::size_t count : {3, 100}) {
    SCOPED_TRACE(count);
    MemberFilter filter;
    std::vector<std::string> names = {"", "seasons", "statistics", "statisticsX", "statistic"};
    for (std::size_t i = names.size(); i < count; ++i) names.push_back(fmt::format("member{}", i));
    // For 3 this drops the last two names; for 100 the loop has added member5 to member99. A
    // hundred names in 64 slots must share some, which sends find() to its search through the
    // members.
    names.resize(count);
    for (const std::string& name : names) filter.member(name);
    for (const std::string& name : names) {
      // member() returns the filter already made for a known name, so equal addresses mean that
      // find() reached that very one.
      EXPECT_EQ(filter.find(name), &filter.member(name)) << name;
      EXPECT_EQ(filter.find(name + "~"), nullptr) << name;
      // With only the last byte changed, "statistic#" has the length and first eight bytes of
      // "statistics", so it lands in the same slot and only the rest of the name tells them apart.
      // The empty name is left out because its size less one would wrap round.
      if (!name.empty()) EXPECT_EQ(filter.find(name.substr(0, name.size() - 1) + "#"), nullptr) << name;
    }
    EXPECT_EQ(filter.find("title"), nullptr);
  }
}

}  // namespace
}  // namespace trovella::services
