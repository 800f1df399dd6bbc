/*
 * Runs a connection test in one pass: a handler parses the body, builds a client on the
 * coroutine's own executor and lends it to with_client, which awaits the call and closes the
 * client before the result is written as JSON. A server that refuses or stays silent is still a
 * 200, because the outcome travels in the result; other statuses come from exceptions leaving the
 * handler.
 */
#include "routers/connection_tests.hpp"

#include "routers/client_call.hpp"
#include "services/plex_client.hpp"
#include "services/radarr.hpp"
#include "services/sonarr.hpp"

#include <boost/asio/this_coro.hpp>

namespace trovella::routers {

namespace asio = boost::asio;
using namespace services;

asio::awaitable<http::Response> test_radarr(http::RequestContext& context) {
  auto body = context.body<RadarrTestRequest>();
  // Lives in this coroutine's frame, so the reference with_client takes stays valid across its
  // awaits, the closing one included.
  RadarrClient client(co_await asio::this_coro::executor, body.host, body.port, body.api_key,
                      body.base_url);
  auto result = co_await with_client(
      client, "Radarr", [](RadarrClient& radarr) { return radarr.test_connection(); });
  co_return http::json_response(http::Status::ok, result);
}

asio::awaitable<http::Response> test_sonarr(http::RequestContext& context) {
  auto body = context.body<SonarrTestRequest>();
  SonarrClient client(co_await asio::this_coro::executor, body.host, body.port, body.api_key,
                      body.base_url);
  auto result = co_await with_client(
      client, "Sonarr", [](SonarrClient& sonarr) { return sonarr.test_connection(); });
  co_return http::json_response(http::Status::ok, result);
}

asio::awaitable<http::Response> test_plex(http::RequestContext& context) {
  auto body = context.body<PlexTestRequest>();
  PlexClient client(co_await asio::this_coro::executor, body.host, body.port, body.token);
  auto result = co_await with_client(
      client, "Plex", [](PlexClient& plex) { return plex.test_connection(); });
  co_return http::json_response(http::Status::ok, result);
}

}  // namespace trovella::routers
