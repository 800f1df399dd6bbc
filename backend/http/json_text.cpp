/*
 * Turns a Boost.JSON value into text in which strings and keys are pure ASCII, either indented or
 * on one line. Both entry points hand an empty string to the recursive write(), which appends to
 * it as it walks the value. Keys and string values go through append_escaped(), which needs
 * decode_utf8() for what lies outside ASCII. Nothing is kept between calls.
 */
#include "http/json_text.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

namespace trovella::json_text {

namespace {

namespace json = boost::json;

// Decodes one UTF-8 sequence starting at s[i]; Boost.JSON only holds valid UTF-8.
char32_t decode_utf8(std::string_view s, std::size_t& i) {
  auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
  unsigned char lead = byte(i);
  // The lead byte tells how many bytes follow, and the mask drops its length bits. For "é" (C3 A9)
  // extra is 1, C3 & 1F is 3, and (3 << 6) | 29 hex gives E9.
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  char32_t cp = lead & (0x3F >> extra);
  // Leaves i on the last byte of the sequence, because the caller's loop adds the final step
  // itself.
  for (int k = 1; k <= extra && i + 1 < s.size(); ++k) cp = (cp << 6) | (byte(++i) & 0x3F);
  return cp;
}

void append_escaped(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    switch (c) {
      // Each continue goes on with the for loop, so only bytes without a short escape reach the
      // code below.
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20) {
      out += fmt::format("\\u{:04x}", c);
    } else if (c < 0x80) {
      out += static_cast<char>(c);
    } else {
      char32_t cp = decode_utf8(s, i);
      if (cp > 0xFFFF) {
        cp -= 0x10000;
        out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
      } else {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
      }
    }
  }
  out += '"';
}

struct Layout {
  bool indented;
};

void write(std::string& out, const json::value& v, Layout layout, int depth) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  // When indented, a line break follows the comma, so a space there would trail at the line's end.
  const char* separator = layout.indented ? "," : ", ";
  switch (v.kind()) {
    case json::kind::object: {
      const auto& object = v.get_object();
      if (object.empty()) {
        out += "{}";
        return;
      }
      out += '{';
      bool first = true;
      for (const auto& member : object) {
        if (!first) out += separator;
        first = false;
        if (layout.indented) newline(depth + 1);
        append_escaped(out, member.key());
        out += ": ";
        write(out, member.value(), layout, depth + 1);
      }
      if (layout.indented) newline(depth);
      out += '}';
      return;
    }
    case json::kind::array: {
      const auto& array = v.get_array();
      if (array.empty()) {
        out += "[]";
        return;
      }
      out += '[';
      bool first = true;
      for (const auto& element : array) {
        if (!first) out += separator;
        first = false;
        if (layout.indented) newline(depth + 1);
        write(out, element, layout, depth + 1);
      }
      if (layout.indented) newline(depth);
      out += ']';
      return;
    }
    case json::kind::string: append_escaped(out, v.get_string()); return;
    // Null, booleans and numbers contain no text to escape, so Boost.JSON's own format serves both
    // layouts.
    default: out += json::serialize(v); return;
  }
}

}  // namespace

std::string indented_ascii(const boost::json::value& value) {
  std::string out;
  write(out, value, {.indented = true}, 0);
  return out;
}

std::string spaced_ascii(const boost::json::value& value) {
  std::string out;
  write(out, value, {.indented = false}, 0);
  return out;
}

}  // namespace trovella::json_text
