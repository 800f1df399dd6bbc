/*
 * Turns the outcome of one awaited GET into a value: a status or an exception ends as a result
 * with its text, so callers need no handler for standard exceptions.
 */
#include "services/connection_test.hpp"

#include <fmt/format.h>

namespace trovella::services {

std::string status_failure_text(const http::ClientResponse& response) {
  return fmt::format("HTTP {}: {}", response.status, response.text(200));
}

std::string request_failure_text(const std::exception& failure, const http::HttpClient& client) {
  // The pointer form of the cast yields null for other exceptions, which then fall through to
  // their own text.
  if (const auto* none = dynamic_cast<const http::NoAnswer*>(&failure))
    return fmt::format("No answer from {}: {}", client.authority(), none->reason());
  return failure.what();
}

boost::asio::awaitable<ConnectionTestResult> test_with_get(http::HttpClient& client, std::string path) {
  try {
    http::ClientResponse response = co_await client.get(std::move(path));
    // Other success codes fail too: a 204 gives "HTTP 204: " and the body's text.
    if (response.status == 200) co_return ConnectionState{true};
    co_return ConnectionFailure{false, status_failure_text(response)};
  } catch (const std::exception& e) {
    co_return ConnectionFailure{false, request_failure_text(e, client)};
  }
}

}  // namespace trovella::services
