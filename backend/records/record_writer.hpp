// Writes records as JSON text, straight from the values into the bytes:
// described records as objects with their members in declaration order,
// lists and sets as arrays, an empty optional as null, a variant as what it
// holds, JSON values as they are. The text's form is JsonWriter's.
#ifndef TROVELLA_RECORDS_RECORD_WRITER_HPP
#define TROVELLA_RECORDS_RECORD_WRITER_HPP

#include "records/json_writer.hpp"

#include <boost/describe.hpp>
#include <boost/mp11/algorithm.hpp>

#include <array>
#include <optional>
#include <ranges>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>

namespace trovella::records {

namespace detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <class T>
struct IsVariant : std::false_type {};
template <class... T>
struct IsVariant<std::variant<T...>> : std::true_type {};

// The key of the member that `Member` describes as the compact layout
// writes it, with the comma before it unless it is the first.
template <class Member, bool First>
struct CompactKey {
  static constexpr std::string_view name = Member::name;
  static constexpr std::array<char, name.size() + (First ? 3 : 4)> text = [] {
    std::array<char, name.size() + (First ? 3 : 4)> key{};
    std::size_t at = 0;
    if (!First) key[at++] = ',';
    key[at++] = '"';
    for (char c : name) key[at++] = c;
    key[at++] = '"';
    key[at] = ':';
    return key;
  }();
  static constexpr std::string_view view() { return {text.data(), text.size()}; }
};

}  // namespace detail

template <class T>
void write(JsonWriter& writer, const T& value) {
  if constexpr (std::is_same_v<T, bool>) {
    writer.boolean(value);
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    writer.integer(static_cast<std::int64_t>(value));
  } else if constexpr (std::is_integral_v<T>) {
    writer.integer(static_cast<std::uint64_t>(value));
  } else if constexpr (std::is_floating_point_v<T>) {
    writer.number(static_cast<double>(value));
  } else if constexpr (std::is_convertible_v<const T&, std::string_view>) {
    writer.string(value);
  } else if constexpr (std::is_same_v<T, boost::json::value> || std::is_same_v<T, boost::json::object> ||
                       std::is_same_v<T, boost::json::array>) {
    writer.value(value);
  } else if constexpr (detail::IsOptional<T>::value) {
    if (value) write(writer, *value);
    else writer.null();
  } else if constexpr (detail::IsVariant<T>::value) {
    std::visit([&writer](const auto& held) { write(writer, held); }, value);
  } else if constexpr (boost::describe::has_describe_members<T>::value) {
    writer.begin_object();
    using Members = boost::describe::describe_members<T, boost::describe::mod_public>;
    bool first = true;
    boost::mp11::mp_for_each<Members>([&](auto member) {
      using Member = decltype(member);
      if (writer.compact())
        writer.compact_key(first ? detail::CompactKey<Member, true>::view() : detail::CompactKey<Member, false>::view());
      else
        writer.key(member.name);
      first = false;
      write(writer, value.*member.pointer);
    });
    writer.end_object();
  } else {
    static_assert(std::ranges::input_range<T>, "no JSON form for this type");
    writer.begin_array();
    for (const auto& element : value) write(writer, element);
    writer.end_array();
  }
}

// Appends the JSON text of `value` to `out`.
template <class T>
void write(std::string& out, const T& value, JsonLayout layout = JsonLayout::compact) {
  JsonWriter writer(out, layout);
  write(writer, value);
}

// The JSON text of `value`.
template <class T>
std::string json_text(const T& value, JsonLayout layout = JsonLayout::compact) {
  std::string out;
  write(out, value, layout);
  return out;
}

// The compact JSON text of a list written an element at a time, as its
// elements come: the same text as json_text of the whole list, without the
// list ever standing whole in memory.
class ListText {
 public:
  // Room for `expected_size` bytes is made at once: a large text grown step
  // by step is copied again and again, into fresh memory each time.
  explicit ListText(std::size_t expected_size = 0) {
    text_.reserve(expected_size);
    writer_.begin_array();
  }
  ListText(const ListText&) = delete;
  ListText& operator=(const ListText&) = delete;

  template <class T>
  void add(const T& element) {
    write(writer_, element);
  }
  // The text, with the list closed; call once, after the last add().
  std::string finish() {
    writer_.end_array();
    return std::move(text_);
  }

 private:
  std::string text_;
  JsonWriter writer_{text_};
};

}  // namespace trovella::records

#endif
