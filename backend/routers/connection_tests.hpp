// Routes under /api/settings/test: whether the values typed on the settings
// screen reach a server. Each builds a throw-away client from the body (never
// from the saved settings), asks it once, closes it and answers the result;
// nothing is saved and no cache is touched.
#ifndef TROVELLA_ROUTERS_CONNECTION_TESTS_HPP
#define TROVELLA_ROUTERS_CONNECTION_TESTS_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace trovella::routers {

// The bodies of the tests: the values typed on the settings screen.
struct RadarrTestRequest {
  std::string host;
  std::int64_t port = 0;
  std::string api_key;
  std::string base_url;
  static constexpr std::array<std::string_view, 3> required_members{"host", "port", "api_key"};
};
BOOST_DESCRIBE_STRUCT(RadarrTestRequest, (), (host, port, api_key, base_url))

// The same fields as the Radarr test.
using SonarrTestRequest = RadarrTestRequest;

struct PlexTestRequest {
  std::string host;
  std::int64_t port = 0;
  std::string token;
  static constexpr std::array<std::string_view, 3> required_members{"host", "port", "token"};
};
BOOST_DESCRIBE_STRUCT(PlexTestRequest, (), (host, port, token))

// POST /api/settings/test/radarr, /sonarr and /plex: {"connected": true}
// or {"connected": false, "error": why}. Why is "HTTP {status}: {body}" for
// an answer other than 200, "No answer from {host}:{port}: {reason}" when
// nothing came back, or the failure's own text.
boost::asio::awaitable<http::Response> test_radarr(http::RequestContext& context);
boost::asio::awaitable<http::Response> test_sonarr(http::RequestContext& context);
boost::asio::awaitable<http::Response> test_plex(http::RequestContext& context);

}  // namespace trovella::routers

#endif
