/*
 * Answers the show routes by asking Sonarr through a client built for the call at hand. The series
 * list passes through cached_list, which is handed a coroutine that fetches the series and writes
 * them out as finished text; tags and episodes are fetched and serialised directly. Each request
 * to Sonarr runs inside with_client, which is given the client and the service's name.
 */
#include "routers/shows.hpp"

#include "records/record_writer.hpp"
#include "routers/client_call.hpp"
#include "services/sonarr.hpp"
#include "state/app_state.hpp"

#include <boost/asio/this_coro.hpp>

namespace trovella::routers {

namespace asio = boost::asio;
using services::SonarrClient;

namespace {

// Loads the configuration for each client, so a client is built from the settings as load_config
// gives them at that moment.
SonarrClient sonarr_client(http::RequestContext& context, asio::any_io_executor executor) {
  config::SonarrConfig sonarr = context.app.config_store.load_config().sonarr;
  return {std::move(executor), sonarr.host, sonarr.port, sonarr.api_key, sonarr.base_url};
}

}  // namespace

asio::awaitable<http::Response> get_shows(http::RequestContext& context) {
  return routers::cached_list(
      context, context.app.series_cache, [&context]() -> asio::awaitable<state::CachedList> {
        SonarrClient client = sonarr_client(context, co_await asio::this_coro::executor);
        client.http().read_answers_on(context.pool);
        co_return co_await with_client(
            client, "Sonarr",
            [expected = expected_answer_size(context.app.series_cache)](
                SonarrClient& sonarr) -> asio::awaitable<state::CachedList> {
              // The answer is written series by series on the reader's
              // thread, while the list still arrives.
              records::ListText answer(expected);
              // The callback refers to `answer` in this coroutine's frame, which stays alive while
              // the fetch is awaited. finish() may run only after that, once the last series has
              // been added.
              co_await sonarr.get_series(
                  [&answer](const services::SonarrSeries& series) { answer.add(series); });
              co_return state::CachedList{shared_text(answer.finish())};
            });
      });
}

asio::awaitable<http::Response> get_show_tags(http::RequestContext& context) {
  SonarrClient client = sonarr_client(context, co_await asio::this_coro::executor);
  auto tags = co_await with_client(client, "Sonarr",
                                   [](SonarrClient& sonarr) { return sonarr.get_tags(); });
  co_return http::json_response(http::Status::ok, tags);
}

asio::awaitable<http::Response> get_episodes(http::RequestContext& context) {
  std::int64_t series_id = context.path<SeriesPath>().series_id;
  SonarrClient client = sonarr_client(context, co_await asio::this_coro::executor);
  // The lambda takes the id by value, so it needs nothing of the request.
  auto episodes = co_await with_client(
      client, "Sonarr", [series_id](SonarrClient& sonarr) { return sonarr.get_episodes(series_id); });
  co_return http::json_response(http::Status::ok, episodes);
}

}  // namespace trovella::routers
