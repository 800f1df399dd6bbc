// Routes under /api/settings: read and replace the settings record.
#ifndef TROVELLA_ROUTERS_SETTINGS_HPP
#define TROVELLA_ROUTERS_SETTINGS_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

namespace trovella::routers {

// GET /api/settings: the settings as the file holds them, secrets in clear.
http::Response get_settings(http::RequestContext& context);

// POST /api/settings: replaces the whole file with the body, every absent
// section or field taking its default; answers the completed record.
http::Response save_settings(http::RequestContext& context);

}  // namespace trovella::routers

#endif
