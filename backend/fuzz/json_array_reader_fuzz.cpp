// The streaming reader of the media servers' JSON array answers, fed the
// text in random cuts.
//
// Input: as cut_input.hpp lays it out; a seed is a zero byte and a JSON text.
// Checks: the cut text gives the same elements and the same fault as the
// whole text; a reader that keeps everything agrees with Boost.JSON's parser
// (same elements, a fault exactly when the text is no JSON array); a record
// read straight from an element's tape is what reading its value gives. Numbers
// with more digits than a double holds may round one way whole and another
// way cut (Boost.JSON's own parser does the same), so doubles need only agree
// to the last few bits.
#include "fuzz/answer_checks.hpp"
#include "fuzz/cut_input.hpp"

#include "services/answer_reader.hpp"
#include "services/json_array_reader.hpp"
#include "testing/filtered_item.hpp"

#include <boost/json.hpp>

#include <algorithm>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::fuzz {
namespace {

namespace json = boost::json;
using services::JsonArrayReader;
using services::MemberFilter;

using Item = testing::FilteredItem;

struct Outcome {
  std::vector<json::value> elements;
  std::string fault;  // what finish() threw
};

Outcome read(const std::vector<std::string_view>& pieces, MemberFilter filter) {
  Outcome outcome;
  JsonArrayReader reader("http://upstream/list", std::move(filter),
                         [&](const services::ArrayElement& element, std::size_t index) {
                           require(index == outcome.elements.size(), "elements out of order");
                           outcome.elements.push_back(element.value());
                         });
  try {
    for (std::string_view piece : pieces) reader.write(piece);
    reader.finish();
  } catch (const services::MalformedAnswer& e) {
    outcome.fault = e.what();
  }
  return outcome;
}

bool same_up_to_rounding(const json::value& a, const json::value& b) {
  if (a.is_double() && b.is_double()) {
    double x = a.get_double(), y = b.get_double();
    // Boost.JSON reads 0e380 as 0 × infinity, NaN, whole and cut alike.
    if (std::isnan(x) || std::isnan(y)) return std::isnan(x) && std::isnan(y);
    return x == y || std::abs(x - y) <= 1e-15 * std::max(std::abs(x), std::abs(y));
  }
  if (a.is_array() && b.is_array()) {
    const json::array &x = a.get_array(), &y = b.get_array();
    return x.size() == y.size() && std::equal(x.begin(), x.end(), y.begin(), same_up_to_rounding);
  }
  if (a.is_object() && b.is_object()) {
    const json::object &x = a.get_object(), &y = b.get_object();
    if (x.size() != y.size()) return false;
    for (const auto& [key, value] : x) {
      const json::value* other = y.if_contains(key);
      if (!other || !same_up_to_rounding(value, *other)) return false;
    }
    return true;
  }
  return a == b;
}

bool same_elements(const std::vector<json::value>& a, const std::vector<json::value>& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), same_up_to_rounding);
}

// Every element that a record reads plainly from its tape reads the same
// from its value.
void check_plain_reads(const std::vector<std::string_view>& pieces, std::string_view text) {
  using testing::AnswerItem;
  JsonArrayReader reader("http://upstream/list", services::filter_for<AnswerItem>(),
                         [&](const services::ArrayElement& element, std::size_t) {
                           std::optional<AnswerItem> plain = records::read_plain<AnswerItem>(element.tape());
                           if (!plain) return;
                           AnswerItem read;
                           try {
                             read = records::read<AnswerItem>(element.value(), {}, records::Source::answer);
                           } catch (const records::ValidationError&) {
                             fail("a record read from a tape is refused from its value", text);
                           }
                           require(*plain == read, "a record reads otherwise from a tape than from its value", text);
                         });
  try {
    for (std::string_view piece : pieces) reader.write(piece);
    reader.finish();
  } catch (const services::MalformedAnswer&) {
  }
}

MemberFilter everything() {
  MemberFilter filter;
  filter.keep_all();
  return filter;
}

}  // namespace
}  // namespace trovella::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella::fuzz;
  auto input = cut_input(data, size);
  if (!input) return 0;
  std::string_view text = input->text;
  Outcome whole = read({text}, trovella::services::filter_for<Item>());
  Outcome cut = read(input->pieces, trovella::services::filter_for<Item>());
  // After a fault the answer is refused whole, so the elements handed on
  // before it may differ with where the cuts fall: a number is complete only
  // once the next byte has come.
  if (cut.fault != whole.fault || (whole.fault.empty() && !same_elements(cut.elements, whole.elements)))
    fail("a cut answer reads otherwise than the whole (whole: " + whole.fault + "; cut: " + cut.fault + ")",
         text);

  check_plain_reads(input->pieces, text);

  Outcome kept = read(input->pieces, everything());
  boost::system::error_code ec;
  json::value parsed = json::parse(text, ec);
  if (ec || !parsed.is_array()) {
    require(!kept.fault.empty(), "an answer that is no JSON array passes", text);
    return 0;
  }
  require(kept.fault.empty(), "a JSON array is refused", text);
  const json::array& array = parsed.get_array();
  require(kept.elements.size() == array.size(), "elements lost or added", text);
  for (std::size_t i = 0; i < array.size(); ++i)
    require(same_up_to_rounding(kept.elements[i], array[i]), "an element differs from the parser's", text);
  return 0;
}
