#include "http/response.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/json/serializer.hpp>

#include <array>

namespace trovella::http {

namespace bhttp = boost::beast::http;

namespace {

// Compact JSON text, written into memory of its exact size. A large answer
// (a scan of a whole library runs to tens of megabytes) would otherwise be
// grown and copied, doubling, into ever fresh memory; counting first is the
// cheaper pass.
std::string compact_text(const boost::json::value& value) {
  std::array<char, 16 * 1024> piece;
  boost::json::serializer serializer;
  std::size_t size = 0;
  serializer.reset(&value);
  while (!serializer.done()) size += serializer.read(piece.data(), piece.size()).size();
  std::string text;
  text.reserve(size);
  serializer.reset(&value);
  while (!serializer.done()) text.append(serializer.read(piece.data(), piece.size()));
  return text;
}

}  // namespace

Response text_response(Status status, std::string body, std::string_view content_type) {
  Response response{status, 11};
  response.set(bhttp::field::content_type, content_type);
  response.body() = std::move(body);
  response.prepare_payload();
  return response;
}

Response json_response(Status status, const boost::json::value& body) {
  return text_response(status, compact_text(body), "application/json");
}

Response detail_response(Status status, std::string_view detail) {
  return json_response(status, boost::json::object{{"detail", detail}});
}

Response validation_response(const std::vector<records::Problem>& problems) {
  return json_response(Status::unprocessable_entity,
                       boost::json::object{{"detail", records::to_json(problems)}});
}

}  // namespace trovella::http
