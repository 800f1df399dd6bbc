/*
 * Turns a list of record problems into the message text that a MalformedAnswer carries.
 */
#include "services/answer_reader.hpp"

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

namespace trovella::services {

std::string describe(const std::vector<records::Problem>& problems) {
  // Calling front() on an empty vector is undefined.
  if (problems.empty()) return "malformed answer";
  const records::Problem& first = problems.front();
  return fmt::format("malformed answer at {}: {}", boost::json::serialize(first.loc), first.msg);
}

}  // namespace trovella::services
