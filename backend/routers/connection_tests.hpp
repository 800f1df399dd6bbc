// Routes under /api/settings/test: whether the values typed on the settings
// screen reach a server. Each builds a throw-away client from the body (never
// from the saved settings), asks it once, closes it and answers the result;
// nothing is saved and no cache is touched.
#ifndef TROVELLA_ROUTERS_CONNECTION_TESTS_HPP
#define TROVELLA_ROUTERS_CONNECTION_TESTS_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>

namespace trovella::routers {

// POST /api/settings/test/radarr: {"connected": true} or {"connected":
// false, "error": why}.
boost::asio::awaitable<http::Response> test_radarr(http::RequestContext& context);

// POST /api/settings/test/sonarr and /plex: {"connected": bool}.
boost::asio::awaitable<http::Response> test_sonarr(http::RequestContext& context);
boost::asio::awaitable<http::Response> test_plex(http::RequestContext& context);

}  // namespace trovella::routers

#endif
