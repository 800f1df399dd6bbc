// What the fuzz targets check of the text the backend writes: valid UTF-8,
// valid JSON, and the documented shapes of refusals. A failed check prints
// what was wrong and aborts, which libFuzzer reports as a crash together with
// the input that caused it.
#ifndef TROVELLA_FUZZ_ANSWER_CHECKS_HPP
#define TROVELLA_FUZZ_ANSWER_CHECKS_HPP

#include <boost/beast/http/message.hpp>
#include <boost/json/value.hpp>

#include <string_view>

namespace trovella::fuzz {

[[noreturn]] void fail(std::string_view what, std::string_view text = {});

inline void require(bool ok, std::string_view what, std::string_view text = {}) {
  if (!ok) fail(what, text);
}

// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF.
bool is_valid_utf8(std::string_view text);

// `text` as JSON; fails unless it is valid UTF-8 and valid JSON.
boost::json::value parse_json_text(std::string_view text);

// {"detail": text}
void check_detail(const boost::json::value& answer);

// The 422 answer: {"detail": [problem...]}, at least one, each
// {"type", "loc", "msg", "input"[, "ctx"]} with "loc" beginning with
// "body", "query" or "path".
void check_validation(const boost::json::value& answer);

// An answer (its header and body) as a route or the server builds it: a
// JSON body whenever the content type says JSON (valid UTF-8 throughout),
// {"detail": ...} for every JSON refusal (the 422 list for 422), and a
// Content-Length that matches where there is one.
void check_response(const boost::beast::http::response_header<>& head, std::string_view body);

}  // namespace trovella::fuzz

#endif
