// A JSON value laid out flat, as a streaming parser meets it: its tokens in
// document order, the characters of its keys and strings in one buffer.
// Cheap to build and to read again, and made into a boost::json::value only
// when one is needed. Reused: clear() keeps the memory.
#ifndef TROVELLA_RECORDS_JSON_TAPE_HPP
#define TROVELLA_RECORDS_JSON_TAPE_HPP

#include <boost/json/value.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::records {

class JsonTape {
 public:
  enum class Kind : std::uint8_t { object, array, key, string, int64, uint64, double_, boolean, null };

  struct Token {
    Kind kind = Kind::null;
    bool boolean = false;
    // object: its members; array: its elements; key and string: their bytes.
    std::uint32_t size = 0;
    // The token after this one's value: after a container's last token.
    std::uint32_t next = 0;
    union {
      std::int64_t int64 = 0;
      std::uint64_t uint64;
      double number;
      std::size_t offset;  // key and string: where their bytes begin
    };
  };

  // Building, in document order: a key before each member's value, every
  // container closed with the number of members or elements it got. Built
  // for every value a list's reader keeps, so all here is inline.
  void begin_object() { open(Kind::object); }
  void begin_array() { open(Kind::array); }
  void end(std::size_t size) {
    Token& container = tokens_[open_.back()];
    open_.pop_back();
    container.size = static_cast<std::uint32_t>(size);
    container.next = next_index();
  }
  void key(std::string_view name) { text(Kind::key, name); }
  // A string's first parts, when it comes in several; string() takes the last.
  void string_part(std::string_view part) {
    if (!in_parts_) {
      parts_begin_ = chars_.size();
      in_parts_ = true;
    }
    chars_.append(part);
  }
  void string(std::string_view last_part) { text(Kind::string, last_part); }
  void int64(std::int64_t number) { scalar(Kind::int64).int64 = number; }
  void uint64(std::uint64_t number) { scalar(Kind::uint64).uint64 = number; }
  void number(double number) { scalar(Kind::double_).number = number; }
  void boolean(bool flag) { scalar(Kind::boolean).boolean = flag; }
  void null() { scalar(Kind::null); }
  void clear() {
    tokens_.clear();
    chars_.clear();
    open_.clear();
    in_parts_ = false;
  }

  const Token& operator[](std::size_t at) const { return tokens_[at]; }
  // The bytes of a key or a string.
  std::string_view text(std::size_t at) const {
    return {chars_.data() + tokens_[at].offset, tokens_[at].size};
  }

  // The value laid out, as Boost.JSON's value stack builds it from the same
  // tokens (of duplicate keys, the last one's value is kept).
  boost::json::value value() const;

 private:
  void open(Kind kind) {
    open_.push_back(next_index());
    tokens_.push_back({kind, false, 0, 0, {}});
  }
  Token& scalar(Kind kind) {
    Token& token = tokens_.emplace_back();
    token.kind = kind;
    token.next = next_index();
    return token;
  }
  void text(Kind kind, std::string_view last_part) {
    std::size_t begin = in_parts_ ? parts_begin_ : chars_.size();
    in_parts_ = false;
    chars_.append(last_part);
    scalar(kind).size = static_cast<std::uint32_t>(chars_.size() - begin);
    tokens_.back().offset = begin;
  }
  std::uint32_t next_index() const { return static_cast<std::uint32_t>(tokens_.size()); }

  std::vector<Token> tokens_;
  std::string chars_;
  std::vector<std::uint32_t> open_;  // the containers not yet closed
  std::size_t parts_begin_ = 0;      // where the string that comes in parts begins in chars_
  bool in_parts_ = false;
};

}  // namespace trovella::records

#endif
