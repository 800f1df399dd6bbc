// Routes under /api/storage about the drives themselves: which ones this
// machine can copy to, and ejecting a removable one.
#ifndef TROVELLA_ROUTERS_STORAGE_DRIVES_HPP
#define TROVELLA_ROUTERS_STORAGE_DRIVES_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/describe/class.hpp>

#include <array>
#include <string>
#include <string_view>

namespace trovella::routers {

struct EjectRequest {
  std::string path;
  static constexpr std::array<std::string_view, 1> required_members{"path"};
};
BOOST_DESCRIBE_STRUCT(EjectRequest, (), (path))

// GET /api/storage/volumes: the mounted file systems a person would copy to,
// as [{"path", "label", "totalBytes", "freeBytes", "removable"}].
http::Response list_volumes(http::RequestContext& context);

// POST /api/storage/eject {"path"}: writes out, unmounts and powers off the
// removable drive holding `path`. 400 when it lies on no removable drive,
// 409 while a run copies to the drive or a program uses it.
http::Response eject_volume(http::RequestContext& context);

}  // namespace trovella::routers

#endif
