// A record with one member of every kind that a JSON array reader's filter
// knows, as the answers' records have them: for the tests and fuzzing of
// that reader.
#ifndef TROVELLA_TESTING_FILTERED_ITEM_HPP
#define TROVELLA_TESTING_FILTERED_ITEM_HPP

#include "records/record_reader.hpp"

#include <boost/describe.hpp>
#include <boost/json/value.hpp>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::testing {

struct FilteredPart {
  std::string name;
};
BOOST_DESCRIBE_STRUCT(FilteredPart, (), (name))

struct FilteredItem {
  std::int64_t id = 0;
  std::string title;
  std::vector<FilteredPart> parts;
  std::optional<records::MemberCount> file;  // its keys only
  boost::json::value raw;                   // kept whole
};
BOOST_DESCRIBE_STRUCT(FilteredItem, (), (id, title, parts, file, raw))

// A record with a member of every kind that the records read from answers
// have, some of them required: for the tests and fuzzing of reading them
// from the reader's tapes.
struct AnswerPart {
  std::string name;
  std::int64_t size = 0;
  static constexpr std::array<std::string_view, 1> required_members{"name"};
  bool operator==(const AnswerPart&) const = default;
};
BOOST_DESCRIBE_STRUCT(AnswerPart, (), (name, size))

struct AnswerItem {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::int64_t> year;
  bool hasFile = false;
  std::vector<std::string> genres;
  std::vector<AnswerPart> parts;
  std::optional<records::MemberCount> file;
  AnswerPart main;
  static constexpr std::array<std::string_view, 2> required_members{"id", "title"};
  bool operator==(const AnswerItem&) const = default;
};
BOOST_DESCRIBE_STRUCT(AnswerItem, (), (id, title, year, hasFile, genres, parts, file, main))

}  // namespace trovella::testing

#endif
