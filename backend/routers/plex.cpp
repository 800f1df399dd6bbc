#include "routers/plex.hpp"

#include "routers/client_call.hpp"
#include "services/plex_client.hpp"
#include "state/app_state.hpp"

#include <boost/asio/this_coro.hpp>

namespace trovella::routers {

namespace asio = boost::asio;
using services::PlexClient;

asio::awaitable<http::Response> get_watched(http::RequestContext& context) {
  config::PlexConfig plex = context.app.config_store.load_config().plex;
  PlexClient client(co_await asio::this_coro::executor, plex.host, plex.port, plex.token);
  auto watched = co_await with_client(client, "Plex",
                                      [](PlexClient& client) { return client.get_watched(); });
  co_return http::json_response(http::Status::ok, watched);
}

}  // namespace trovella::routers
