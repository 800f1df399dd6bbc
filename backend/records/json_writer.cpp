#include "records/json_writer.hpp"

#include "records/utf8.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace trovella::records {

namespace json = boost::json;

namespace {

// The bytes a string is written with as they are, in every layout.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  // Bytes from 0x80 up stay false, so append_string stops at them and has them decoded.
  for (int c = 0x20; c < 0x80; ++c) plain[c] = c != '"' && c != '\\';
  return plain;
}();

constexpr char kHex[] = "0123456789abcdef";

void append_u_escape(std::string& out, unsigned unit) {
  char escape[6] = {'\\', 'u', kHex[(unit >> 12) & 0xF], kHex[(unit >> 8) & 0xF],
                    kHex[(unit >> 4) & 0xF], kHex[unit & 0xF]};
  // The array has no terminating null, so the length must be given.
  out.append(escape, sizeof escape);
}

void append_escaped_ascii(std::string& out, unsigned char c) {
  switch (c) {
    case '"': out += "\\\""; return;
    case '\\': out += "\\\\"; return;
    case '\b': out += "\\b"; return;
    case '\f': out += "\\f"; return;
    case '\n': out += "\\n"; return;
    case '\r': out += "\\r"; return;
    case '\t': out += "\\t"; return;
    default: append_u_escape(out, c); return;
  }
}

// A character outside ASCII: as it is, or as \u escapes (a surrogate pair
// beyond U+FFFF).
void append_character(std::string& out, std::string_view text, std::size_t& at, bool ascii) {
  std::size_t start = at;
  char32_t c = next_utf8(text, at);
  if (!ascii) {
    // A broken sequence decodes to the replacement character, whose own bytes are written in place
    // of the bad input. A valid character is copied straight from the text.
    if (c == kReplacementCharacter) append_utf8(out, c);
    else out.append(text.data() + start, at - start);
  } else if (c > 0xFFFF) {
    // U+1F600 becomes 0xF600 here; its upper ten bits give d83d and its lower ten give de00.
    c -= 0x10000;
    append_u_escape(out, 0xD800 + (c >> 10));
    append_u_escape(out, 0xDC00 + (c & 0x3FF));
  } else {
    append_u_escape(out, c);
  }
}

// Whether all eight bytes of `word` are plain ASCII to be written as they
// are: none a control character, '"', '\\' or beyond ASCII.
bool all_plain(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101;
  constexpr std::uint64_t kHighBits = 0x8080808080808080;
  auto has_zero_byte = [](std::uint64_t x) { return (x - kOnes) & ~x & kHighBits; };
  std::uint64_t control = (word - 0x20 * kOnes) & ~word & kHighBits;
  return ((word & kHighBits) | control | has_zero_byte(word ^ ('"' * kOnes)) |
          has_zero_byte(word ^ ('\\' * kOnes))) == 0;
}

void append_string(std::string& out, std::string_view text, bool ascii) {
  out += '"';
  std::size_t run = 0;  // start of the bytes not yet appended
  for (std::size_t at = 0; at < text.size();) {
    std::uint64_t word;
    if (text.size() - at >= sizeof word) {
      std::memcpy(&word, text.data() + at, sizeof word);
      if (all_plain(word)) {
        at += sizeof word;
        continue;
      }
    }
    auto c = static_cast<unsigned char>(text[at]);
    if (kPlain[c]) {
      ++at;
      continue;
    }
    out.append(text.data() + run, at - run);
    if (c >= 0x80) {
      append_character(out, text, at, ascii);
    } else {
      append_escaped_ascii(out, c);
      ++at;
    }
    run = at;
  }
  out.append(text.data() + run, text.size() - run);
  out += '"';
}

// A number as Python's repr writes a float: the shortest digits that read
// back as `number`, in plain notation when the decimal point falls within
// 16 places left of the first digit or 4 right of it ("8989.5", "0.0001",
// "5.0"), in scientific notation otherwise ("1e+16", "1.5e-05").
void append_float(std::string& out, double number) {
  // JSON has no text for these; an answer must stay JSON.
  if (!std::isfinite(number)) {
    out += "null";
    return;
  }
  // The longest double needs 24 characters: sign, 17 digits, point and a five-character exponent.
  char scientific[32];
  auto end = std::to_chars(scientific, scientific + sizeof scientific, number,
                           std::chars_format::scientific).ptr;
  std::string_view text(scientific, static_cast<std::size_t>(end - scientific));
  if (text.front() == '-') {
    out += '-';
    text.remove_prefix(1);
  }
  std::size_t e = text.find('e');
  int exponent = 0;
  // from_chars accepts a minus but no plus, so a plus is skipped first.
  std::from_chars(text.data() + e + 1 + (text[e + 1] == '+'), text.data() + text.size(), exponent);
  std::string digits(text.substr(0, e));
  if (digits.size() > 1) digits.erase(1, 1);  // the point after the first digit
  // 8989.5 arrives as 8.9895e+03, so the digits are 89895, the exponent is 3 and the point stands
  // after 4 digits.
  int point = exponent + 1;  // digits before the decimal point
  auto count = static_cast<int>(digits.size());
  // 0.0001 has point -3 and is written plainly, 0.00001 has -4 and is not; 1e15 has 16 and is
  // plain, 1e16 has 17 and is not.
  if (point > -4 && point <= 16) {
    if (point <= 0) {
      out += "0.";
      out.append(static_cast<std::size_t>(-point), '0');
      out += digits;
    } else if (point >= count) {
      out += digits;
      out.append(static_cast<std::size_t>(point - count), '0');
      // Keeps a whole number recognisable as a float: 5.0 is written "5.0", not "5".
      out += ".0";
    } else {
      out.append(digits, 0, static_cast<std::size_t>(point));
      out += '.';
      out.append(digits, static_cast<std::size_t>(point));
    }
    return;
  }
  out += digits[0];
  if (count > 1) {
    out += '.';
    out.append(digits, 1);
  }
  out += exponent < 0 ? "e-" : "e+";
  int magnitude = std::abs(exponent);
  // The exponent has at least two digits, as in 1e-05.
  if (magnitude < 10) out += '0';
  out += std::to_string(magnitude);
}

}  // namespace

void JsonWriter::new_line(std::size_t depth) {
  out_ += '\n';
  out_.append(depth * 2, ' ');
}

bool JsonWriter::next_item() {
  if (after_key_) {
    after_key_ = false;
    return false;
  }
  if (outer_empty_.empty()) return false;  // nothing is open: a value of its own
  bool comma = !empty_;
  empty_ = false;
  return comma;
}

void JsonWriter::separate() {
  bool in_container = !after_key_ && !outer_empty_.empty();
  if (next_item()) out_ += layout_ == JsonLayout::spaced_ascii ? ", " : ",";
  if (in_container && layout_ == JsonLayout::indented_ascii) new_line(outer_empty_.size());
}

// Most of an answer's tokens are short: in the compact layout each is
// written with its comma straight into the text's room, in one go.
template <class Integer>
void JsonWriter::write_integer(Integer number) {
  if (layout_ != JsonLayout::compact) separate();
  else if (next_item()) out_ += ',';
  std::size_t at = out_.size();
  out_.resize(at + 20);  // the digits of any 64-bit integer, and a sign
  out_.resize(static_cast<std::size_t>(std::to_chars(out_.data() + at, out_.data() + out_.size(), number).ptr -
                                       out_.data()));
}

void JsonWriter::open(char bracket) {
  separate();
  out_ += bracket;
  outer_empty_.push_back(empty_);
  empty_ = true;
}

void JsonWriter::close(char bracket) {
  bool was_empty = empty_;
  empty_ = outer_empty_.back();
  outer_empty_.pop_back();
  if (layout_ == JsonLayout::indented_ascii && !was_empty) new_line(outer_empty_.size());
  out_ += bracket;
}

void JsonWriter::key(std::string_view name) {
  separate();
  append_string(out_, name, layout_ != JsonLayout::compact);
  out_ += layout_ == JsonLayout::compact ? ":" : ": ";
  // Set last, since separate() above clears the mark for the value that follows.
  after_key_ = true;
}

void JsonWriter::string(std::string_view text) {
  separate();
  append_string(out_, text, layout_ != JsonLayout::compact);
}

void JsonWriter::integer(std::int64_t number) { write_integer(number); }

void JsonWriter::integer(std::uint64_t number) { write_integer(number); }

void JsonWriter::number(double number) {
  separate();
  append_float(out_, number);
}

void JsonWriter::boolean(bool flag) {
  separate();
  out_ += flag ? "true" : "false";
}

void JsonWriter::null() {
  separate();
  out_ += "null";
}

void JsonWriter::value(const json::value& value) {
  switch (value.kind()) {
    // The parameter hides the method of the same name, hence this->.
    case json::kind::object: return this->value(value.get_object());
    case json::kind::array: return this->value(value.get_array());
    case json::kind::string: return string(value.get_string());
    case json::kind::int64: return integer(value.get_int64());
    case json::kind::uint64: return integer(value.get_uint64());
    case json::kind::double_: return number(value.get_double());
    case json::kind::bool_: return boolean(value.get_bool());
    case json::kind::null: return null();
  }
}

void JsonWriter::value(const json::object& object) {
  begin_object();
  for (const json::key_value_pair& member : object) {
    key(member.key());
    value(member.value());
  }
  end_object();
}

void JsonWriter::value(const json::array& array) {
  begin_array();
  for (const json::value& element : array) value(element);
  end_array();
}

}  // namespace trovella::records
