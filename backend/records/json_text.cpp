/*
 * Walks a JSON value recursively and appends its text to one string, in an indented or a one-line
 * layout. Objects and arrays share write_list, which places brackets, commas and line ends and
 * calls back for each item; the callback recurses one level deeper. Strings and keys go through
 * append_escaped, and the remaining kinds are left to Boost.JSON.
 */
#include "records/json_text.hpp"

#include "records/utf8.hpp"

#include <boost/json.hpp>

#include <fmt/format.h>

namespace trovella::records {

namespace {

namespace json = boost::json;

void append_escaped(std::string& out, std::string_view s) {
  out += '"';
  for (std::size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    if (c >= 0x80) {
      // next_utf8 moves i past the whole character, which is why the loop header has no increment.
      char32_t cp = next_utf8(s, i);
      if (cp > 0xFFFF) {
        // UTF-16 splits the value above 0x10000 into two halves of ten bits: U+1F600 leaves
        // 0xF600, giving d83d and de00.
        cp -= 0x10000;
        out += fmt::format("\\u{:04x}\\u{:04x}", 0xD800 + (cp >> 10), 0xDC00 + (cp & 0x3FF));
      } else {
        out += fmt::format("\\u{:04x}", static_cast<unsigned>(cp));
      }
      continue;
    }
    ++i;
    // Here continue goes on with the next character of the string, so only characters without a
    // short escape reach the lines after the switch.
    switch (c) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\b': out += "\\b"; continue;
      case '\f': out += "\\f"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    if (c < 0x20) out += fmt::format("\\u{:04x}", c);
    else out += static_cast<char>(c);
  }
  out += '"';
}

// `items` between `open` and `close`, each written by `write_item`.
template <class Items, class WriteItem>
void write_list(std::string& out, char open, char close, const Items& items, bool indented,
                int depth, WriteItem write_item) {
  auto newline = [&](int level) {
    out += '\n';
    out.append(static_cast<std::size_t>(level) * 2, ' ');
  };
  out += open;
  bool first = true;
  for (const auto& item : items) {
    if (!first) out += indented ? "," : ", ";
    first = false;
    if (indented) newline(depth + 1);
    write_item(item);
  }
  // Items stand one level deeper than the closing bracket. An empty container gets no line end at
  // all and stays "[]" or "{}".
  if (indented && !items.empty()) newline(depth);
  out += close;
}

void write(std::string& out, const json::value& v, bool indented, int depth) {
  switch (v.kind()) {
    case json::kind::object:
      write_list(out, '{', '}', v.get_object(), indented, depth,
                 [&](const json::key_value_pair& member) {
                   append_escaped(out, member.key());
                   out += ": ";
                   write(out, member.value(), indented, depth + 1);
                 });
      return;
    case json::kind::array:
      write_list(out, '[', ']', v.get_array(), indented, depth, [&](const json::value& element) {
        write(out, element, indented, depth + 1);
      });
      return;
    case json::kind::string: append_escaped(out, v.get_string()); return;
    // Numbers, booleans and null hold no text that needs escaping or layout.
    default: out += json::serialize(v); return;
  }
}

}  // namespace

std::string indented_ascii_json(const boost::json::value& value) {
  std::string out;
  write(out, value, true, 0);
  return out;
}

std::string spaced_ascii_json(const boost::json::value& value) {
  std::string out;
  write(out, value, false, 0);
  return out;
}

}  // namespace trovella::records
