// The answers every route gives: JSON (compact, UTF-8 as is, members in
// record order), {"detail": text} refusals, the 422 list of problems.
#ifndef TROVELLA_HTTP_RESPONSE_HPP
#define TROVELLA_HTTP_RESPONSE_HPP

#include "records/record_reader.hpp"

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/json/monotonic_resource.hpp>
#include <boost/json/value.hpp>
#include <boost/json/value_from.hpp>

#include <stdexcept>
#include <string_view>
#include <vector>

namespace trovella::http {

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<boost::beast::http::string_body>;
using Status = boost::beast::http::status;
using Verb = boost::beast::http::verb;

// All builders set Content-Length; the server sends what they build as it is.
Response text_response(Status status, std::string body, std::string_view content_type);
Response json_response(Status status, const boost::json::value& body);
Response detail_response(Status status, std::string_view detail);
Response validation_response(const std::vector<records::Problem>& problems);

template <class T>
  requires(!std::is_convertible_v<T, boost::json::value>)
Response json_response(Status status, const T& body) {
  // The tree lives only until it is written out: its many small pieces are
  // taken from a few large blocks, all given back at once.
  boost::json::monotonic_resource arena;
  return json_response(status, boost::json::value_from(body, &arena));
}

// A refusal thrown from anywhere inside a route; the server answers it with
// its status and {"detail": text}.
class HttpError : public std::runtime_error {
 public:
  HttpError(Status status, std::string detail)
      : std::runtime_error(std::move(detail)), status_(status) {}
  Status status() const { return status_; }

 private:
  Status status_;
};

}  // namespace trovella::http

#endif
