/*
 * Checks answers from the outside in: check_response looks at the header, parses a JSON body, then
 * picks the shape check by status. The checks return nothing when they pass; the first that does
 * not hold goes through require to fail, which ends the process. Later lines may therefore rely on
 * what earlier ones required.
 */
#include "fuzz/answer_checks.hpp"

#include "records/utf8.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/json/parse.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <cstdlib>

namespace trovella::fuzz {

namespace json = boost::json;

// The debug format quotes and escapes the text, so control characters and stray bytes stay
// visible.
void fail(std::string_view what, std::string_view text) {
  // At most a screenful of the text: enough to see the fault, the input
  // itself is saved by libFuzzer.
  fmt::print(stderr, "\nCHECK FAILED: {}\n{:?}\n", what, text.substr(0, 2000));
  std::fflush(stderr);
  std::abort();
}

bool is_valid_utf8(std::string_view text) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t start = at;
    // next_utf8 moves `at` past what it read. A genuine U+FFFD moves it by 3, a faulty byte by 1,
    // and that difference is the whole test.
    char32_t c = records::next_utf8(text, at);
    // The replacement character itself is three bytes; one byte means a fault.
    if (c == records::kReplacementCharacter && at - start == 1) return false;
  }
  return true;
}

json::value parse_json_text(std::string_view text) {
  // Checked before parsing, so that a bad byte is reported as such and not as broken JSON.
  require(is_valid_utf8(text), "the text is not valid UTF-8", text);
  boost::system::error_code ec;
  json::value value = json::parse(text, ec);
  require(!ec, "the text is not JSON", text);
  return value;
}

void check_detail(const json::value& answer) {
  const json::object* object = answer.if_object();
  require(object && object->size() == 1 && object->contains("detail") &&
              object->at("detail").is_string(),
          "a refusal is not {\"detail\": text}", json::serialize(answer));
}

void check_validation(const json::value& answer) {
  std::string text = json::serialize(answer);
  const json::object* object = answer.if_object();
  // The order of the conditions counts: `at` throws for a missing key, so `contains` comes first.
  require(object && object->size() == 1 && object->contains("detail") &&
              object->at("detail").is_array() && !object->at("detail").get_array().empty(),
          "a 422 is not {\"detail\": [problem...]}", text);
  for (const json::value& entry : object->at("detail").get_array()) {
    const json::object* problem = entry.if_object();
    require(problem && problem->contains("type") && problem->contains("loc") &&
                problem->contains("msg") && problem->contains("input"),
            "a 422 problem lacks a member", text);
    // The four required members are known to be present, so a size of 4, or 5 with "ctx", proves
    // there is no other.
    require(problem->size() == (problem->contains("ctx") ? 5u : 4u),
            "a 422 problem has a member too many", text);
    require(problem->at("type").is_string() && problem->at("msg").is_string(),
            "a 422 problem's type or msg is no text", text);
    require(!problem->contains("ctx") || problem->at("ctx").is_object(),
            "a 422 problem's ctx is no object", text);
    const json::array* loc = problem->at("loc").if_array();
    // Emptiness is ruled out here because `front` below needs an element.
    require(loc && !loc->empty(), "a 422 problem's loc is no list", text);
    const json::string* where = loc->front().if_string();
    require(where && (*where == "body" || *where == "query" || *where == "path"),
            "a 422 problem's loc begins elsewhere", text);
    for (const json::value& step : *loc)
      require(step.is_string() || step.is_int64() || step.is_uint64(),
              "a 422 problem's loc holds something but names and positions", text);
  }
}

void check_response(const boost::beast::http::response_header<>& head, std::string_view body) {
  namespace bhttp = boost::beast::http;
  auto length = head.find(bhttp::field::content_length);
  // An answer without Content-Length passes; otherwise a body of 12 bytes needs exactly "12".
  require(length == head.end() || length->value() == std::to_string(body.size()),
          "Content-Length does not match the body", body);
  auto type = head.find(bhttp::field::content_type);
  std::string_view content_type = type == head.end() ? "" : type->value();
  // Only the start is compared, so a charset parameter may follow. Other content, such as a page,
  // goes unchecked unless the status is 422.
  if (!content_type.starts_with("application/json")) {
    require(head.result() != bhttp::status::unprocessable_entity, "a 422 is not JSON", body);
    return;
  }
  json::value answer = parse_json_text(body);
  // 422 has to be tested first: it is also at least 400, and check_detail would refuse its list.
  // JSON below 400 need only parse.
  if (head.result() == bhttp::status::unprocessable_entity) check_validation(answer);
  else if (head.result_int() >= 400) check_detail(answer);
}

}  // namespace trovella::fuzz
