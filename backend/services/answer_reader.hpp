// Reading what the media servers answer. Answers are read into described
// records with the project's record reader, where a null member counts as
// absent: it takes the member's default, and a required member that is
// absent or null makes the answer malformed. A malformed answer is not a
// failure of the HTTP client's category: the routes let it end as the
// generic 500.
#ifndef TROVELLA_SERVICES_ANSWER_READER_HPP
#define TROVELLA_SERVICES_ANSWER_READER_HPP

#include "records/record_reader.hpp"

#include <boost/json/value.hpp>

#include <stdexcept>
#include <string>

namespace trovella::services {

class MalformedAnswer : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A problem list as one line: where the first problem is, and what it is.
std::string describe(const std::vector<records::Problem>& problems);

// `value` read as a T; `where` names it in the failure. Throws MalformedAnswer.
template <class T>
T read_answer(const boost::json::value& value, boost::json::array where) {
  try {
    return records::read<T>(value, std::move(where), records::Source::answer);
  } catch (const records::ValidationError& e) {
    throw MalformedAnswer(describe(e.problems()));
  }
}

}  // namespace trovella::services

#endif
