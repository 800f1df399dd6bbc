#include "http/client_response.hpp"

#include "records/text_case.hpp"

#include <boost/beast/http/status.hpp>
#include <fmt/format.h>

#include <algorithm>

namespace trovella::http {

namespace {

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
  charset.erase(std::min(charset.find(';'), charset.size()));
  std::erase(charset, '"');
  std::erase(charset, ' ');
  return charset;
}

void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// The next character of UTF-8 text at `at`, advancing `at`; U+FFFD for a
// byte that does not start a valid sequence.
char32_t next_utf8(std::string_view text, std::size_t& at) {
  constexpr char32_t kReplacement = 0xFFFD;
  auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  unsigned char lead = byte(at);
  std::size_t length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3
                                       : (lead >> 3) == 0x1E ? 4 : 0;
  if (length == 0 || at + length > text.size()) {
    ++at;
    return kReplacement;
  }
  char32_t c = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(at + i) & 0xC0) != 0x80) {
      ++at;
      return kReplacement;
    }
    c = (c << 6) | (byte(at + i) & 0x3F);
  }
  constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
    ++at;
    return kReplacement;
  }
  at += length;
  return c;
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
    char32_t c = latin1 ? static_cast<unsigned char>(body[at++]) : next_utf8(body, at);
    append_utf8(result, c);
  }
  return result;
}

void ClientResponse::throw_unless_success() const {
  if (status < 200 || status > 299) throw StatusError(status, reason, url);
}

}  // namespace trovella::http
