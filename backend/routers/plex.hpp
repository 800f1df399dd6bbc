// Route under /api/plex: the watch history, read from Plex on every call.
#ifndef TROVELLA_ROUTERS_PLEX_HPP
#define TROVELLA_ROUTERS_PLEX_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>

namespace trovella::routers {

// GET /api/plex/watched: {"movies": [tmdbId...], "episodes": [[tvdbId,
// season, episode]...], "error": null}, each element once. Movies that Plex
// knows by IMDb id only are matched through the cached Radarr movie list.
// Plex trouble gives what could be read, possibly nothing, and says why in
// "error" (as a connection test would; "Plex is not set up" without a
// host); Radarr trouble leaves out the movies known by IMDb id only. Only
// unusable Plex settings fail (500).
boost::asio::awaitable<http::Response> get_watched(http::RequestContext& context);

}  // namespace trovella::routers

#endif
