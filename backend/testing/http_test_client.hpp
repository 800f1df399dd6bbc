// A blocking HTTP/1.1 client for tests, speaking to 127.0.0.1 over a real
// connection. Requests get "Host: 127.0.0.1:<port>" unless they set one.
#ifndef TROVELLA_TESTING_HTTP_TEST_CLIENT_HPP
#define TROVELLA_TESTING_HTTP_TEST_CLIENT_HPP

#include "http/response.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>

#include <chrono>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>

namespace trovella::testing {

using Headers = std::initializer_list<std::pair<std::string_view, std::string_view>>;
// An answer as the client received it.
using Answer = boost::beast::http::response<boost::beast::http::string_body>;

// One connection; several requests may go over it (keep-alive).
class HttpTestClient {
 public:
  explicit HttpTestClient(std::uint16_t port);

  Answer send(http::Request request);
  Answer get(std::string_view target, Headers headers = {});
  // Content-Type application/json unless `headers` names another.
  Answer post(std::string_view target, std::string body, Headers headers = {});
  Answer put(std::string_view target, std::string body, Headers headers = {});

  // Sends raw bytes; reads what comes until the server closes or `timeout`.
  std::string exchange_raw(std::string_view bytes,
                           std::chrono::milliseconds timeout = std::chrono::seconds(10));
  // Reads what comes until `wanted` has arrived (when empty: until the
  // server closes) or `timeout`.
  std::string read_until(std::string_view wanted,
                         std::chrono::milliseconds timeout = std::chrono::seconds(10));

  boost::asio::ip::tcp::socket& socket() { return socket_; }

 private:
  Answer send_json(http::Verb verb, std::string_view target, std::string body, Headers headers);

  std::uint16_t port_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_;
  boost::beast::flat_buffer buffer_;
};

// `route` with the query parameter `name`=`value`, percent-encoded.
std::string with_query(std::string_view route, std::string_view name, std::string_view value);

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

// One request on a connection of its own.
Answer get(std::uint16_t port, std::string_view target, Headers headers = {});
Answer post(std::uint16_t port, std::string_view target, std::string body,
                    Headers headers = {});
Answer put(std::uint16_t port, std::string_view target, std::string body, Headers headers = {});

}  // namespace trovella::testing

#endif
