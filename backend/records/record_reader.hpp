// Reads described records (plain structs with Boost.Describe members) from
// JSON values, checking every member's form and collecting every problem.
// One mechanism for request bodies, query and path parameters and the
// settings file.
//
// Rules: members the record does not know are ignored; a member the record
// lists in `required_members` must be present, every other member keeps its
// default when absent; null is accepted nowhere, except in the answers of
// outside services (Source::answer), where a null member counts as absent. A string member takes only a
// string; an integer member takes an integer, a number without fractional
// part, or a string holding a decimal integer (blanks around it and a sign
// allowed); a boolean member takes true or false (from text sources also the
// usual words such as "true", "0" or "yes"); a list takes only an array; a
// record takes only an object.
#ifndef TROVELLA_RECORDS_RECORD_READER_HPP
#define TROVELLA_RECORDS_RECORD_READER_HPP

#include <boost/describe.hpp>
#include <boost/json.hpp>
#include <boost/mp11/algorithm.hpp>

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::records {

// One problem found while reading, in the shape of the 422 answer's entries.
struct Problem {
  std::string type;          // short code such as "missing" or "int_parsing"
  boost::json::array loc;    // where: "body"/"query"/"path", then names and positions
  std::string msg;           // a sentence for people
  boost::json::value input;  // the value that was refused
  boost::json::object ctx;   // details for some kinds; empty when there are none
};

boost::json::value to_json(const Problem& problem);
boost::json::array to_json(const std::vector<Problem>& problems);

class ValidationError : public std::runtime_error {
 public:
  explicit ValidationError(std::vector<Problem> problems);
  const std::vector<Problem>& problems() const { return problems_; }

 private:
  std::vector<Problem> problems_;
};

// Where the values come from: JSON documents, texts (query and path
// parameters) in which every value is a string, or the JSON answers of the
// media servers, which send null for what they do not have.
enum class Source { json, text, answer };

// A decimal integer written as text, blanks around it and a sign allowed;
// nothing when the text is not one or does not fit 64 bits.
std::optional<std::int64_t> parse_integer(std::string_view text);

// An object read for how many members it has, not for what they hold (whether
// an item's file object is empty): nothing of it is copied.
struct MemberCount {
  std::size_t members = 0;
  bool operator==(const MemberCount&) const = default;
};

template <class T>
concept Described = boost::describe::has_describe_members<T>::value;

namespace detail {

template <class T>
constexpr bool is_required(std::string_view name) {
  if constexpr (requires { T::required_members; }) {
    for (std::string_view required : T::required_members)
      if (required == name) return true;
  }
  return false;
}

template <class T>
constexpr bool required_members_exist() {
  if constexpr (requires { T::required_members; }) {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    for (std::string_view required : T::required_members) {
      bool found = false;
      boost::mp11::mp_for_each<Members>([&](auto member) {
        if (std::string_view(member.name) == required) found = true;
      });
      if (!found) return false;
    }
  }
  return true;
}

// The value of the member `name` of `object`, or nullptr. Records are read
// member by member from objects of a few members: a plain scan that compares
// the first byte before the rest beats hashing the name or calling memcmp.
inline const boost::json::value* find_member(const boost::json::object& object, std::string_view name) {
  for (const boost::json::key_value_pair& entry : object) {
    std::string_view key = entry.key();
    if (key.size() == name.size() && (name.empty() || key[0] == name[0]) && key == name) return &entry.value();
  }
  return nullptr;
}

class Reader {
 public:
  Reader(Source source, boost::json::array loc) : source_(source), loc_(std::move(loc)) {}

  std::vector<Problem>& problems() { return problems_; }

  void read(const boost::json::value& v, std::string& out);
  void read(const boost::json::value& v, std::int64_t& out);
  void read(const boost::json::value& v, bool& out);
  void read(const boost::json::value& v, MemberCount& out);

  template <class T>
  void read(const boost::json::value& v, std::optional<T>& out) {
    read(v, out.emplace());
  }

  template <class T>
  void read(const boost::json::value& v, std::vector<T>& out) {
    if (!v.is_array()) return problem("list_type", "Input should be a valid list", v);
    const auto& array = v.get_array();
    out.clear();
    out.reserve(array.size());
    for (std::size_t i = 0; i < array.size(); ++i) {
      path_.push_back({nullptr, i});
      read(array[i], out.emplace_back());
      path_.pop_back();
    }
  }

  template <Described T>
  void read(const boost::json::value& v, T& out) {
    static_assert(required_members_exist<T>(), "required_members names an unknown member");
    if (!v.is_object()) return not_an_object(v);
    const auto& object = v.get_object();
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    boost::mp11::mp_for_each<Members>([&](auto member) {
      path_.push_back({member.name, 0});
      const boost::json::value* found = find_member(object, member.name);
      if (found && found->is_null() && source_ == Source::answer) found = nullptr;
      if (found) {
        read(*found, out.*member.pointer);
      } else if (is_required<T>(member.name)) {
        missing(v);
      }
      path_.pop_back();
    });
  }

  // Records that the value at the current position is absent.
  void missing(const boost::json::value& parent);
  // Records that the value at the current position should have been a record.
  void not_an_object(const boost::json::value& v);

 private:
  void problem(std::string type, std::string msg, const boost::json::value& input,
               boost::json::object ctx = {});

  // A step below `loc_`: a member's name, or an element's position when
  // there is no name. The location is built only for a problem: reading
  // many records finds none.
  struct Step {
    const char* name;
    std::size_t index;
  };

  Source source_;
  boost::json::array loc_;
  std::vector<Step> path_;
  std::vector<Problem> problems_;
};

}  // namespace detail

// Reads a T (a described record, or a list of them) from `input`; `loc` is
// the position of `input` itself, such as ["body"]. Throws ValidationError
// listing every problem.
template <class T>
T read(const boost::json::value& input, boost::json::array loc, Source source = Source::json) {
  T record{};
  detail::Reader reader(source, std::move(loc));
  reader.read(input, record);
  if (!reader.problems().empty()) throw ValidationError(std::move(reader.problems()));
  return record;
}

}  // namespace trovella::records

#endif
