/*
 * Builds every answer through answer(), as HTTP/1.1 with its type and length; the two error
 * builders wrap their content in a "detail" member first.
 */
#include "http/response.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/json/object.hpp>

namespace trovella::http {

namespace bhttp = boost::beast::http;

namespace {

Response answer(Status status, AnswerBody::value_type body, std::string_view content_type) {
  Response response{status, 11};
  response.set(bhttp::field::content_type, content_type);
  response.body() = std::move(body);
  // Must follow the body, whose size it turns into Content-Length.
  response.prepare_payload();
  return response;
}

}  // namespace

Response text_response(Status status, std::string body, std::string_view content_type) {
  return answer(status, std::move(body), content_type);
}

// Shares the text without copying it. Pass exactly this pointer type: a shared_ptr<std::string>
// would fit the template overload better.
Response json_response(Status status, std::shared_ptr<const std::string> json) {
  return answer(status, std::move(json), "application/json");
}

Response detail_response(Status status, std::string_view detail) {
  return json_response(status, boost::json::object{{"detail", detail}});
}

Response validation_response(const std::vector<records::Problem>& problems) {
  return json_response(Status::unprocessable_entity,
                       boost::json::object{{"detail", records::to_json(problems)}});
}

}  // namespace trovella::http
