// Routes under /api/shows: the Sonarr library. The series list is cached in
// AppState::series_cache; tags and episode lists are fetched afresh on every
// call. Each call that contacts Sonarr reads the settings first.
#ifndef TROVELLA_ROUTERS_SHOWS_HPP
#define TROVELLA_ROUTERS_SHOWS_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>

#include <array>
#include <cstdint>
#include <string_view>

namespace trovella::routers {

// The path parameter of the episode list.
struct SeriesPath {
  std::int64_t series_id = 0;
  static constexpr std::array<std::string_view, 1> required_members{"series_id"};
};
BOOST_DESCRIBE_STRUCT(SeriesPath, (), (series_id))

// GET /api/shows?refresh: the series with files, from the cache unless it is
// empty or `refresh` is true. A failed fetch keeps the cache as it was.
boost::asio::awaitable<http::Response> get_shows(http::RequestContext& context);

// GET /api/shows/tags: Sonarr's tags; [] when Sonarr refuses.
boost::asio::awaitable<http::Response> get_show_tags(http::RequestContext& context);

// GET /api/shows/{series_id}/episodes: the episodes with a file.
boost::asio::awaitable<http::Response> get_episodes(http::RequestContext& context);

}  // namespace trovella::routers

#endif
