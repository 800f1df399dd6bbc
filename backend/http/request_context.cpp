/*
 * Turns the parts of a request into JSON values for the typed accessors to read. body_json()
 * checks the content type, then that there is a body, and only then parses it; each failure
 * becomes a records::ValidationError with one problem. Query and path values stay strings, as
 * their accessors read them with the text source.
 */
#include "http/request_context.hpp"

#include "records/text_case.hpp"

#include <boost/json/stream_parser.hpp>
#include <boost/url/params_view.hpp>

#include <algorithm>

namespace trovella::http {

namespace json = boost::json;

namespace {

// Starts with "application/" and has the subtype json or something+json.
bool is_json_media_type(std::string_view content_type) {
  // Parameters, letter case and outer blanks are dropped: "Application/Problem+JSON ;
  // charset=utf-8" becomes "application/problem+json" and is accepted through its "+json" ending.
  std::string type = records::lower_ascii(content_type.substr(0, content_type.find(';')));
  type.erase(type.find_last_not_of(" \t") + 1);
  type.erase(0, type.find_first_not_of(" \t"));
  constexpr std::string_view prefix = "application/";
  if (!type.starts_with(prefix)) return false;
  std::string_view subtype = std::string_view(type).substr(prefix.size());
  return subtype == "json" || subtype.ends_with("+json");
}

// Position of a byte offset counted in characters, as people count them.
std::size_t character_position(std::string_view text, std::size_t byte_offset) {
  byte_offset = std::min(byte_offset, text.size());
  // Counts the bytes that do not continue a UTF-8 sequence. In {"é":x} the x is at byte 6 but at
  // character 5, as é takes two bytes.
  return static_cast<std::size_t>(std::count_if(
      text.begin(), text.begin() + static_cast<std::ptrdiff_t>(byte_offset),
      [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

[[noreturn]] void throw_json_invalid(std::string_view body, std::size_t byte_offset,
                                     std::string error) {
  records::Problem problem{"json_invalid",
                           {"body", character_position(body, byte_offset)},
                           "JSON decode error",
                           json::object{},
                           {{"error", std::move(error)}}};
  throw records::ValidationError({std::move(problem)});
}

json::value parse_body(std::string_view body) {
  json::stream_parser parser;
  boost::system::error_code ec;
  // write_some() stops after one complete value instead of failing on what follows, so the rest
  // can be judged here. For "{} x" the problem points at position 3, while trailing white space is
  // accepted.
  std::size_t consumed = parser.write_some(body.data(), body.size(), ec);
  if (!ec && consumed < body.size()) {
    std::size_t extra = body.find_first_not_of(" \t\r\n", consumed);
    if (extra != std::string_view::npos) throw_json_invalid(body, extra, "Extra data");
  }
  if (!ec) {
    // Only finish() can tell that a value was cut short, or that a bare number such as 12 has
    // ended. Its error is placed at the end of the body.
    parser.finish(ec);
    if (ec) consumed = body.size();
  }
  if (ec) throw_json_invalid(body, consumed, ec.message());
  return parser.release();
}

}  // namespace

json::value RequestContext::body_json() const {
  const std::string& body = request.body();
  auto content_type = request.find(boost::beast::http::field::content_type);
  // Tested before emptiness, so an empty body with a type such as text/plain is reported as the
  // wrong type, not as missing.
  if (content_type != request.end() && !is_json_media_type(content_type->value())) {
    records::Problem problem{
        "model_attributes_type",
        {"body"},
        "Input should be a valid dictionary or object to extract fields from",
        json::string(body),
        {}};
    throw records::ValidationError({std::move(problem)});
  }
  if (body.empty()) {
    throw records::ValidationError({{"missing", {"body"}, "Field required", nullptr, {}}});
  }
  return parse_body(body);
}

json::object RequestContext::query_values() const {
  json::object values;
  // Assigning by key overwrites: ?a=1&a=2 leaves "2" for a. The keys and values come
  // percent-decoded from the params view.
  for (auto param : target.params()) values[param.key] = param.value;
  return values;
}

json::object RequestContext::path_values() const {
  json::object values;
  for (const auto& [name, value] : path_params) values[name] = value;
  return values;
}

}  // namespace trovella::http
