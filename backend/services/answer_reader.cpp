#include "services/answer_reader.hpp"

#include <boost/json/monotonic_resource.hpp>
#include <boost/json/parse.hpp>
#include <boost/json/serialize.hpp>
#include <fmt/format.h>

namespace trovella::services {

boost::json::value json_array_answer(const http::ClientResponse& response) {
  boost::system::error_code ec;
  // The document lives only while it is read: one arena for all its parts
  // is much faster than an allocation per value in a large library.
  boost::json::value document = boost::json::parse(
      response.body, ec, boost::json::make_shared_resource<boost::json::monotonic_resource>());
  if (ec) throw MalformedAnswer(fmt::format("{}: the answer is not JSON: {}", response.url, ec.message()));
  if (!document.is_array())
    throw MalformedAnswer(fmt::format("{}: the answer is not a JSON array", response.url));
  return document;
}

std::string describe(const std::vector<records::Problem>& problems) {
  if (problems.empty()) return "malformed answer";
  const records::Problem& first = problems.front();
  return fmt::format("malformed answer at {}: {}", boost::json::serialize(first.loc), first.msg);
}

}  // namespace trovella::services
