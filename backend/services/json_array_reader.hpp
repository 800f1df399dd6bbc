// Reading a JSON array answer element by element as it arrives. Each element
// is laid out on a small tape (records/json_tape.hpp) that holds only what
// the records read from it look at, handed on and dropped, so that a large
// answer never stands whole in memory, neither as text nor as a document.
// What is left out are members that no record knows, which reading a record
// ignores anyway. Records are read straight from the tape when its values
// have their plain forms; only other elements are made into JSON values for
// the record reader, which takes the other forms or names the problem.
//
// Measured on a 20,000-movie list, this is the reader to keep: parsing the
// whole answer into one document needs 8 to 13 times the memory, and
// simdjson On-Demand, though 10 to 20% faster, needs 8 times the memory and
// would be a second way of reading records beside the record reader.
#ifndef TROVELLA_SERVICES_JSON_ARRAY_READER_HPP
#define TROVELLA_SERVICES_JSON_ARRAY_READER_HPP

#include "http/http_client.hpp"
#include "records/json_tape.hpp"
#include "records/record_reader.hpp"
#include "records/tape_reader.hpp"
#include "services/answer_reader.hpp"

#include <boost/describe.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

// What of a JSON value is kept: all of it; or, of an object, the members
// named (each with a filter of its own) and, when `keys` is set, the other
// keys with null values; of an array, its elements through `element`.
// Scalars are always kept.
class MemberFilter {
 public:
  MemberFilter() { slots_.fill(kNone); }
  MemberFilter(const MemberFilter&) = delete;
  MemberFilter& operator=(const MemberFilter&) = delete;
  MemberFilter(MemberFilter&&) = default;
  MemberFilter& operator=(MemberFilter&&) = default;

  void keep_all() { all_ = true; }
  void keep_keys() { keys_ = true; }
  MemberFilter& member(std::string_view name);  // added when missing
  MemberFilter& element();                      // added when missing

  bool all() const { return all_; }
  bool keys() const { return keys_; }
  const MemberFilter* find(std::string_view name) const;  // nullptr when not named
  const MemberFilter* element_filter() const { return element_.get(); }

 private:
  struct Member {
    std::string name;
    std::uint64_t head;  // the name's first eight bytes, zeros after its end
    std::unique_ptr<MemberFilter> filter;
  };
  bool all_ = false;
  bool keys_ = false;
  // Which member a key can only be, by a hash of its length and first
  // eight bytes: kNone, kSeveral, or one member's position.
  static constexpr std::uint8_t kNone = 0xFF;
  static constexpr std::uint8_t kSeveral = 0xFE;
  static std::size_t slot_of(std::uint64_t head, std::size_t size);

  std::vector<Member> members_;
  std::array<std::uint8_t, 64> slots_;
  std::unique_ptr<MemberFilter> element_;
};

namespace detail {

// Scalars, and whatever a record keeps as it is: all of the value.
template <class T>
struct AddFilter {
  static void to(MemberFilter& filter) { filter.keep_all(); }
};

// An object read for its member count: its keys only; its values are not read.
template <>
struct AddFilter<records::MemberCount> {
  static void to(MemberFilter& filter) { filter.keep_keys(); }
};

template <class T>
struct AddFilter<std::optional<T>> {
  static void to(MemberFilter& filter) { AddFilter<T>::to(filter); }
};

template <class T>
struct AddFilter<std::vector<T>> {
  static void to(MemberFilter& filter) { AddFilter<T>::to(filter.element()); }
};

template <class T>
  requires boost::describe::has_describe_members<T>::value
struct AddFilter<T> {
  static void to(MemberFilter& filter) {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    boost::mp11::mp_for_each<Members>([&](auto member) {
      using Member = std::remove_cvref_t<decltype(std::declval<T>().*member.pointer)>;
      AddFilter<Member>::to(filter.member(member.name));
    });
  }
};

}  // namespace detail

// What the described records `Records...` look at, together.
template <class... Records>
MemberFilter filter_for() {
  MemberFilter filter;
  (detail::AddFilter<Records>::to(filter), ...);
  return filter;
}

// An element of the array, as the filter kept it; valid during the call of
// `each` that it is handed to.
class ArrayElement {
 public:
  explicit ArrayElement(const records::JsonTape& tape) : tape_(tape) {}
  const records::JsonTape& tape() const { return tape_; }
  // The element as a JSON value, made on the first call.
  const boost::json::value& value() const {
    if (!value_) value_ = tape_.value();
    return *value_;
  }

 private:
  const records::JsonTape& tape_;
  mutable std::optional<boost::json::value> value_;
};

// `element` read as a T, as read_answer reads its value; `where()` names it
// in the failure. Plain elements, the most, are read from the tape at once,
// and their place is never written out.
template <class T, std::invocable Where>
T read_answer(const ArrayElement& element, Where where) {
  if (std::optional<T> plain = records::read_plain<T>(element.tape())) return std::move(*plain);
  return read_answer<T>(element.value(), where());
}

// The element at `index` of the list named `list`.
template <class T>
T read_answer(const ArrayElement& element, std::string_view list, std::size_t index) {
  return read_answer<T>(element, [&] { return boost::json::array{list, index}; });
}

// A BodyReader for an answer that must be a JSON array: `each(element,
// index)` for every element, in order, with the element filtered as
// `filter` says, until `each` throws. finish() throws what an answer read
// whole would give first: MalformedAnswer for a body that is not JSON, then
// for one that is not an array, then what `each` threw.
class JsonArrayReader : public http::BodyReader {
 public:
  using Each = std::function<void(const ArrayElement& element, std::size_t index)>;

  JsonArrayReader(std::string url, MemberFilter filter, Each each);
  ~JsonArrayReader() override;

  void write(std::string_view piece) override;
  void finish() override;

 private:
  class Handler;
  struct Parser;
  std::unique_ptr<Parser> parser_;
};

// GET `path` through `http`, the body of a success answer read as it arrives
// by a JsonArrayReader for what `Records...` look at; the response's status
// is the caller's to check. Throws http::ClientError, MalformedAnswer and
// whatever `each` throws.
template <class... Records>
boost::asio::awaitable<http::ClientResponse> get_array(http::HttpClient& http, std::string path,
                                                       http::QueryParams query,
                                                       JsonArrayReader::Each each) {
  JsonArrayReader reader(http.url(path, query), filter_for<Records...>(), std::move(each));
  co_return co_await http.get(std::move(path), std::move(query), &reader);
}

// The body of `response`, read whole as get_array reads it piecemeal.
template <class... Records>
void read_array(const http::ClientResponse& response, JsonArrayReader::Each each) {
  JsonArrayReader reader(response.url, filter_for<Records...>(), std::move(each));
  reader.write(response.body);
  reader.finish();
}

}  // namespace trovella::services

#endif
