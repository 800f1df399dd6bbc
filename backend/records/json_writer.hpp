// Writing JSON text: the one place that decides how the backend's JSON looks,
// for answers, the settings file and the progress events alike.
//
// Strings are always valid UTF-8: a byte sequence that is not UTF-8 (a file
// name from a disk, a percent-escape in a query) is written as U+FFFD. '"',
// '\' and control characters are escaped. Integers are written as they are;
// other numbers as people and Python write them: the shortest text that reads
// back as the same number, "8989.5" or "5.5" or "1e-05".
#ifndef TROVELLA_RECORDS_JSON_WRITER_HPP
#define TROVELLA_RECORDS_JSON_WRITER_HPP

#include <boost/json/array.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::records {

enum class JsonLayout {
  // No blank between tokens; characters outside ASCII as they are (answers).
  compact,
  // One line with ", " between members and elements and ": " after each key;
  // everything outside ASCII as \u escapes (the progress events).
  spaced_ascii,
  // One member per line, two blanks of indentation per level, ": " after
  // each key, no line end after the last brace; everything outside ASCII as
  // \u escapes (the settings file).
  indented_ascii,
};

// Appends JSON text to a string, one token at a time; it places the commas,
// blanks and line ends itself. The caller keeps the nesting right: a key
// before each member's value, every container closed.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, JsonLayout layout = JsonLayout::compact)
      : out_(out), layout_(layout) {}

  void begin_object() { open('{'); }
  void end_object() { close('}'); }
  void begin_array() { open('['); }
  void end_array() { close(']'); }
  void key(std::string_view name);
  // In the compact layout: a key written out before, with its comma when it
  // is not the first in its object (`,"name":`). REQUIRES: compact().
  void compact_key(std::string_view text) {
    out_.append(text);
    empty_ = false;
    after_key_ = true;
  }
  bool compact() const { return layout_ == JsonLayout::compact; }

  void string(std::string_view text);
  void integer(std::int64_t number);
  void integer(std::uint64_t number);
  void number(double number);
  void boolean(bool flag);
  void null();
  void value(const boost::json::value& value);
  void value(const boost::json::object& object);
  void value(const boost::json::array& array);

 private:
  // Before a value or a key: the comma and line end its place needs.
  void separate();
  // Where the compact layout needs no more: whether a comma goes first.
  bool next_item();
  template <class Integer>
  void write_integer(Integer number);
  void open(char bracket);
  void close(char bracket);
  void new_line(std::size_t depth);

  std::string& out_;
  JsonLayout layout_;
  // Whether nothing was written yet in the innermost open container, and
  // the same of each container around it.
  bool empty_ = true;
  std::vector<bool> outer_empty_;
  bool after_key_ = false;
};

}  // namespace trovella::records

#endif
