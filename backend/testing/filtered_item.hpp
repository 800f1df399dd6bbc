// A record with one member of every kind that a JSON array reader's filter
// knows, as the answers' records have them: for the tests and fuzzing of
// that reader.
#ifndef TROVELLA_TESTING_FILTERED_ITEM_HPP
#define TROVELLA_TESTING_FILTERED_ITEM_HPP

#include "records/record_reader.hpp"

#include <boost/describe.hpp>
#include <boost/json/value.hpp>

#include <cstdint>
#include <optional>
#include <string>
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

}  // namespace trovella::testing

#endif
