// Reading described records straight from a JsonTape of an outside
// service's answer, for the plain forms that need no more checking than
// their kind: strings as strings, integers as JSON integers that fit,
// booleans as booleans, lists as arrays, records as objects without a
// member twice, null for a member that is absent. Whatever else a value
// holds, reading it gives nothing, and the caller reads the tape's value
// with records::read (Source::answer), which takes the other forms or
// names the problem. What this reads, records::read reads the same.
#ifndef TROVELLA_RECORDS_TAPE_READER_HPP
#define TROVELLA_RECORDS_TAPE_READER_HPP

#include "records/json_tape.hpp"
#include "records/name_head.hpp"
#include "records/record_reader.hpp"

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::records {

namespace detail {

// Each read gives false for a value of a form it does not take.
class TapeReader {
 public:
  explicit TapeReader(const JsonTape& tape) : tape_(tape) {}

  bool read(std::size_t at, std::string& out) const {
    if (tape_[at].kind != JsonTape::Kind::string) return false;
    out = tape_.text(at);
    return true;
  }

  bool read(std::size_t at, std::int64_t& out) const {
    const JsonTape::Token& token = tape_[at];
    if (token.kind == JsonTape::Kind::int64) {
      out = token.int64;
      return true;
    }
    if (token.kind == JsonTape::Kind::uint64 &&
        token.uint64 <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      out = static_cast<std::int64_t>(token.uint64);
      return true;
    }
    return false;
  }

  bool read(std::size_t at, bool& out) const {
    if (tape_[at].kind != JsonTape::Kind::boolean) return false;
    out = tape_[at].boolean;
    return true;
  }

  bool read(std::size_t at, MemberCount& out) const {
    const JsonTape::Token& object = tape_[at];
    if (object.kind != JsonTape::Kind::object) return false;
    // A key given twice counts once in the parsed object.
    for (std::size_t key = at + 1; key < object.next; key = tape_[key + 1].next)
      for (std::size_t other = tape_[key + 1].next; other < object.next; other = tape_[other + 1].next)
        if (tape_.text(key) == tape_.text(other)) return false;
    out.members = object.size;
    return true;
  }

  template <class T>
  bool read(std::size_t at, std::optional<T>& out) const {
    return read(at, out.emplace());
  }

  template <class T>
  bool read(std::size_t at, std::vector<T>& out) const {
    const JsonTape::Token& array = tape_[at];
    if (array.kind != JsonTape::Kind::array) return false;
    out.clear();
    out.reserve(array.size);
    for (std::size_t element = at + 1; element < array.next; element = tape_[element].next)
      if (!read(element, out.emplace_back())) return false;
    return true;
  }

  template <Described T>
  bool read(std::size_t at, T& out) const {
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    constexpr std::size_t count = boost::mp11::mp_size<Members>::value;
    static constexpr std::array<std::string_view, count> names = [] {
      std::array<std::string_view, count> list{};
      std::size_t i = 0;
      boost::mp11::mp_for_each<Members>([&](auto member) { list[i++] = member.name; });
      return list;
    }();
    static constexpr std::array<std::uint64_t, count> heads = [] {
      std::array<std::uint64_t, count> list{};
      for (std::size_t i = 0; i < count; ++i) list[i] = name_head(names[i]);
      return list;
    }();
    const JsonTape::Token& object = tape_[at];
    if (object.kind != JsonTape::Kind::object) return false;
    std::array<bool, count> given{};    // the key came, with any value
    std::array<bool, count> present{};  // the key came with a value other than null
    for (std::size_t key = at + 1; key < object.next; key = tape_[key + 1].next) {
      std::size_t member = find(names, heads, tape_.text(key));
      if (member == count) continue;  // a member of another record read from the same value
      if (given[member]) return false;
      given[member] = true;
      if (tape_[key + 1].kind == JsonTape::Kind::null) continue;  // absent
      present[member] = true;
      bool read_well = boost::mp11::mp_with_index<count>(member, [&](auto index) {
        constexpr auto pointer = boost::mp11::mp_at_c<Members, index>::pointer;
        return read(key + 1, out.*pointer);
      });
      if (!read_well) return false;
    }
    for (std::size_t member = 0; member < count; ++member)
      if (!present[member] && is_required<T>(names[member])) return false;
    return true;
  }

 private:
  // The position of `name` in `names`, or N. Records have a few members: a
  // scan that compares the heads before the rest.
  template <std::size_t N>
  static std::size_t find(const std::array<std::string_view, N>& names,
                          const std::array<std::uint64_t, N>& heads, std::string_view name) {
    std::uint64_t head = name_head(name);
    for (std::size_t i = 0; i < N; ++i)
      if (same_name(names[i], heads[i], name, head)) return i;
    return N;
  }

  const JsonTape& tape_;
};

}  // namespace detail

// The T that the value at the start of `tape` holds, when every value read
// for it has a plain form; otherwise nothing. REQUIRES: `tape` holds a value.
template <class T>
std::optional<T> read_plain(const JsonTape& tape) {
  std::optional<T> record(std::in_place);
  if (!detail::TapeReader(tape).read(0, *record)) return std::nullopt;
  return record;
}

}  // namespace trovella::records

#endif
