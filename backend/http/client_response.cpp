/*
 * Turns a finished answer into UTF-8 text or, when its status is outside 200 to 299, into a
 * StatusError. The text is decoded by the charset found in the content type; any charset but
 * Latin-1 is read as UTF-8.
 */
#include "http/client_response.hpp"

#include "records/text_case.hpp"
#include "records/utf8.hpp"

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace trovella::http {

namespace {

// The bounds rise, so the first match decides: 404 is a "Client error", and 600 or more still
// counts as "Server error".
std::string_view status_kind(unsigned status) {
  if (status < 200) return "Informational response";
  if (status < 300) return "Success response";
  if (status < 400) return "Redirect response";
  if (status < 500) return "Client error";
  return "Server error";
}

// The charset parameter of a content type, lower case; "" when there is none.
std::string charset_of(std::string_view content_type) {
  std::string type = records::lower_ascii(content_type);
  auto at = type.find("charset=");
  if (at == std::string::npos) return "";
  std::string charset = type.substr(at + 8);
  // Without a ';' find gives npos, and erase would throw out_of_range for it; the size erases
  // nothing.
  charset.erase(std::min(charset.find(';'), charset.size()));
  std::erase(charset, '"');
  std::erase(charset, ' ');
  return charset;
}

}  // namespace

StatusError::StatusError(unsigned status, std::string_view reason, std::string_view url)
    : ClientError(fmt::format("{} '{} {}' for url '{}'", status_kind(status), status, reason, url)),
      status_(status) {}

std::string ClientResponse::text(std::size_t max_characters) const {
  std::string charset = charset_of(content_type);
  bool latin1 = charset == "iso-8859-1" || charset == "latin1" || charset == "latin-1";
  std::string result;
  std::size_t at = 0;
  for (std::size_t count = 0; count < max_characters && at < body.size(); ++count) {
    // A Latin-1 byte is its own code point: 0xE9 becomes U+00E9, two bytes in `result`. The cast
    // keeps it from turning negative where char is signed.
    char32_t c = latin1 ? static_cast<unsigned char>(body[at++]) : records::next_utf8(body, at);
    records::append_utf8(result, c);
  }
  return result;
}

void ClientResponse::throw_unless_success() const {
  if (status < 200 || status > 299) throw StatusError(status, reason, url);
}

}  // namespace trovella::http
