// Reading a JSON array answer element by element as it arrives. Each element
// is built as a small JSON value that holds only what the records read from
// it look at, handed on and dropped, so that a large answer never stands
// whole in memory, neither as text nor as a document. What is left out are
// members that no record knows, which reading a record ignores anyway.
//
// Measured on a 20,000-movie list, this is the reader to keep: parsing the
// whole answer into one document needs 8 to 13 times the memory, and
// simdjson On-Demand, though 10 to 20% faster, needs 8 times the memory and
// would be a second way of reading records beside the record reader.
#ifndef TROVELLA_SERVICES_JSON_ARRAY_READER_HPP
#define TROVELLA_SERVICES_JSON_ARRAY_READER_HPP

#include "http/http_client.hpp"
#include "records/record_reader.hpp"

#include <boost/describe.hpp>
#include <boost/json/object.hpp>
#include <boost/json/value.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cstddef>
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
  MemberFilter() = default;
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
    std::unique_ptr<MemberFilter> filter;
  };
  bool all_ = false;
  bool keys_ = false;
  std::vector<Member> members_;  // few: a linear search is fastest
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

// A BodyReader for an answer that must be a JSON array: `each(element,
// index)` for every element, in order, with the element filtered as
// `filter` says, until `each` throws. finish() throws what an answer read
// whole would give first: MalformedAnswer for a body that is not JSON, then
// for one that is not an array, then what `each` threw.
class JsonArrayReader : public http::BodyReader {
 public:
  using Each = std::function<void(const boost::json::value& element, std::size_t index)>;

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
