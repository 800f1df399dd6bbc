// The connection tests of the three clients and how they say why one
// failed: {"connected": true}, or {"connected": false, "error": why}.
#ifndef TROVELLA_SERVICES_CONNECTION_TEST_HPP
#define TROVELLA_SERVICES_CONNECTION_TEST_HPP

#include "http/http_client.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>

#include <exception>
#include <string>
#include <variant>

namespace trovella::services {

struct ConnectionState {
  bool connected = false;
};
BOOST_DESCRIBE_STRUCT(ConnectionState, (), (connected))

struct ConnectionFailure {
  bool connected = false;
  std::string error;
};
BOOST_DESCRIBE_STRUCT(ConnectionFailure, (), (connected, error))

using ConnectionTestResult = std::variant<ConnectionState, ConnectionFailure>;

// An answer that was not the one asked for: "HTTP {status}: {the first 200
// characters of its body}".
std::string status_failure_text(const http::ClientResponse& response);

// A request of `client` that failed: "No answer from {host}:{port}: {the
// system's reason}" when nothing came back at all, else the failure's own
// text.
std::string request_failure_text(const std::exception& failure, const http::HttpClient& client);

// Connected exactly when a GET of `path` answers 200. Never throws.
boost::asio::awaitable<ConnectionTestResult> test_with_get(http::HttpClient& client, std::string path);

}  // namespace trovella::services

#endif
