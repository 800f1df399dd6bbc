// What the outgoing HTTP client answers, and its failures. ClientError is the
// client's own category (no connection, time-out, broken or undecodable
// answer, and the status failure of calls that need a success status); the
// media routes turn exactly that category into 502. InvalidAddress (settings
// that do not form an http address) is not in it.
#ifndef TROVELLA_HTTP_CLIENT_RESPONSE_HPP
#define TROVELLA_HTTP_CLIENT_RESPONSE_HPP

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace trovella::http {

class ClientError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// No answer came: the server could not be reached, or it sent nothing
// before the time-out or before it closed the connection. `reason()` is the
// system's own words for it (or the time-out's), without the address.
class NoAnswer : public ClientError {
 public:
  NoAnswer(const std::string& what, std::string reason) : ClientError(what), reason_(std::move(reason)) {}
  const std::string& reason() const { return reason_; }

 private:
  std::string reason_;
};

// An answer outside 200 to 299 to a call that needs success. The text names
// the status code, its reason phrase and the address.
class StatusError : public ClientError {
 public:
  StatusError(unsigned status, std::string_view reason, std::string_view url);
  unsigned status() const { return status_; }

 private:
  unsigned status_;
};

class InvalidAddress : public std::invalid_argument {
 public:
  using std::invalid_argument::invalid_argument;
};

struct ClientResponse {
  unsigned status = 0;
  std::string reason;  // the reason phrase of the status line
  std::string url;     // the address requested
  std::string content_type;
  std::string body;  // content encoding undone

  // The body as UTF-8 text, decoded by the charset its content type names
  // (UTF-8 when it names none, invalid sequences replaced), cut after
  // `max_characters` characters.
  std::string text(std::size_t max_characters = std::string::npos) const;

  // Throws StatusError unless the status lies in 200 to 299.
  void throw_unless_success() const;
};

}  // namespace trovella::http

#endif
