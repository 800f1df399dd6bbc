// The answers every route gives: JSON (compact, UTF-8, members in record
// order), {"detail": text} refusals, the 422 list of problems.
#ifndef TROVELLA_HTTP_RESPONSE_HPP
#define TROVELLA_HTTP_RESPONSE_HPP

#include "records/record_reader.hpp"
#include "records/record_writer.hpp"

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/optional/optional.hpp>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trovella::http {

// The body of an answer: text of its own, or text shared by many answers (a
// cached list, written once and sent as it is to every request for it).
struct AnswerBody {
  class value_type {
   public:
    value_type() = default;
    value_type(std::string text) : own_(std::move(text)) {}
    value_type(std::shared_ptr<const std::string> shared) : shared_(std::move(shared)) {}
    std::string_view view() const { return shared_ ? std::string_view(*shared_) : std::string_view(own_); }

   private:
    std::string own_;
    std::shared_ptr<const std::string> shared_;
  };

  static std::uint64_t size(const value_type& body) { return body.view().size(); }

  // Hands Beast's serializer the whole text as one buffer.
  class writer {
   public:
    using const_buffers_type = boost::asio::const_buffer;
    template <bool isRequest, class Fields>
    writer(const boost::beast::http::header<isRequest, Fields>&, const value_type& body) : body_(body) {}
    void init(boost::beast::error_code& ec) { ec = {}; }
    boost::optional<std::pair<const_buffers_type, bool>> get(boost::beast::error_code& ec) {
      ec = {};
      std::string_view text = body_.view();
      return std::pair{const_buffers_type(text.data(), text.size()), false};
    }

   private:
    const value_type& body_;
  };
};

using Request = boost::beast::http::request<boost::beast::http::string_body>;
using Response = boost::beast::http::response<AnswerBody>;
using Status = boost::beast::http::status;
using Verb = boost::beast::http::verb;

// All builders set Content-Length; the server sends what they build as it is.
Response text_response(Status status, std::string body, std::string_view content_type);
Response detail_response(Status status, std::string_view detail);
Response validation_response(const std::vector<records::Problem>& problems);

// `body` written as JSON (records::write).
template <class T>
Response json_response(Status status, const T& body) {
  return text_response(status, records::json_text(body), "application/json");
}

// JSON text written before, shared with other answers.
Response json_response(Status status, std::shared_ptr<const std::string> json);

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
