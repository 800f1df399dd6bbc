// Routes under /api/storage: what folders on this machine hold and how much
// room their drives have. They read only; nothing is cached.
#ifndef TROVELLA_ROUTERS_STORAGE_HPP
#define TROVELLA_ROUTERS_STORAGE_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/describe/class.hpp>

#include <array>
#include <string>
#include <string_view>

namespace trovella::routers {

// The query of every storage route.
struct PathQuery {
  std::string path;
  static constexpr std::array<std::string_view, 1> required_members{"path"};
};
BOOST_DESCRIBE_STRUCT(PathQuery, (), (path))

// GET /api/storage/disk?path=: total, used and free bytes of the path's volume.
http::Response get_disk_info(http::RequestContext& context);

// GET /api/storage/scan?path=: every video file below the folder, in walk
// order, and apart from them the partial copies of video files.
http::Response scan_directory(http::RequestContext& context);

// GET /api/storage/library?path=: the video files below the folder grouped by
// series folder and season folder.
http::Response get_library(http::RequestContext& context);

}  // namespace trovella::routers

#endif
