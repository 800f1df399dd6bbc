// Routes under /api/movies: the Radarr library. The movie list is cached in
// AppState::movie_cache; tags and the multi-file report are fetched afresh
// on every call. Each call that contacts Radarr reads the settings first.
#ifndef TROVELLA_ROUTERS_MOVIES_HPP
#define TROVELLA_ROUTERS_MOVIES_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"
#include "state/app_state.hpp"

#include <boost/asio/awaitable.hpp>

namespace trovella::routers {

// GET /api/movies/tags: Radarr's tags; [] when Radarr refuses.
boost::asio::awaitable<http::Response> get_movie_tags(http::RequestContext& context);

// GET /api/movies?refresh: the movies with a file, from the cache unless it
// is empty or `refresh` is true. A failed fetch keeps the cache as it was.
boost::asio::awaitable<http::Response> get_movies(http::RequestContext& context);

// The movie list read from Radarr with the current settings, as the cache
// keeps it; a fetch with the same settings already under way is joined.
// Throws HttpError 502 "Radarr unavailable: {e}" for a failure of the HTTP
// client's category; every other failure passes through.
boost::asio::awaitable<state::CachedMovies> fetch_movies(http::RequestContext& context);

// GET /api/movies/multi-file: movies whose folder holds more than 1.05 times
// their imported file, sorted by title.
boost::asio::awaitable<http::Response> get_multi_file_movies(http::RequestContext& context);

}  // namespace trovella::routers

#endif
