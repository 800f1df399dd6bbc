/*
 * Rebuilds a Boost.JSON value from a tape of tokens by walking it recursively and pushing onto a
 * value_stack. The contents of a container go on first; the container then takes them off again by
 * count.
 */
#include "records/json_tape.hpp"

#include <boost/json/value_stack.hpp>

namespace trovella::records {

namespace json = boost::json;

namespace {

// Pushes the value at `at` as the reader that built the tape pushed it.
void push(const JsonTape& tape, std::size_t at, json::value_stack& stack) {
  const JsonTape::Token& token = tape[at];
  switch (token.kind) {
    case JsonTape::Kind::object:
      // A value follows its key directly, and its `next` leads past all it contains. In
      // {"a":[1,2]} the key is token 1, the array 2 and its elements 3 and 4; the array's `next`,
      // 5, ends the loop.
      for (std::size_t key = at + 1; key < token.next; key = tape[key + 1].next) {
        stack.push_key(tape.text(key));
        push(tape, key + 1, stack);
      }
      // Counts key and value pairs, not stack entries.
      stack.push_object(token.size);
      return;
    case JsonTape::Kind::array:
      for (std::size_t element = at + 1; element < token.next; element = tape[element].next)
        push(tape, element, stack);
      stack.push_array(token.size);
      return;
    case JsonTape::Kind::key:
    case JsonTape::Kind::string: stack.push_string(tape.text(at)); return;
    case JsonTape::Kind::int64: stack.push_int64(token.int64); return;
    case JsonTape::Kind::uint64: stack.push_uint64(token.uint64); return;
    case JsonTape::Kind::double_: stack.push_double(token.number); return;
    case JsonTape::Kind::boolean: stack.push_bool(token.boolean); return;
    case JsonTape::Kind::null: stack.push_null(); return;
  }
}

}  // namespace

json::value JsonTape::value() const {
  json::value_stack stack;
  // The stack needs this before the first push; release() then expects exactly one finished value.
  stack.reset();
  push(*this, 0, stack);
  return stack.release();
}

}  // namespace trovella::records
