// A name's first eight bytes as one word, zeros after its end: names of the
// same length and head are the same when they are no longer than eight
// bytes. Looking a key up among the few members of a record compares these
// before anything else.
#ifndef TROVELLA_RECORDS_NAME_HEAD_HPP
#define TROVELLA_RECORDS_NAME_HEAD_HPP

#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace trovella::records {

constexpr std::uint64_t name_head(std::string_view name) {
  std::uint64_t head = 0;
  if (!std::is_constant_evaluated() && name.size() >= sizeof head) {
    std::memcpy(&head, name.data(), sizeof head);
    return head;
  }
  // Put together in a register: a wide load of bytes just stored one by one
  // would wait for them.
  for (std::size_t i = 0; i < name.size() && i < sizeof head; ++i)
    head |= std::uint64_t(static_cast<unsigned char>(name[i])) << (8 * i);
  return head;
}

// Whether `a` and `b`, whose heads are `head_a` and `head_b`, are the same name.
constexpr bool same_name(std::string_view a, std::uint64_t head_a, std::string_view b, std::uint64_t head_b) {
  return head_a == head_b && a.size() == b.size() &&
         (a.size() <= sizeof head_a || a.substr(sizeof head_a) == b.substr(sizeof head_b));
}

}  // namespace trovella::records

#endif
