// Health and the web UI: the built files under /assets/, and index.html for
// every other path outside the API (the UI navigates on its own page).
#ifndef TROVELLA_ROUTERS_WEB_UI_HPP
#define TROVELLA_ROUTERS_WEB_UI_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"
#include "state/embedded_ui.hpp"

#include <span>

namespace trovella::routers {

http::Response health(http::RequestContext& context);
http::Response get_asset(http::RequestContext& context);
http::Response get_page(http::RequestContext& context);

// Whether the UI's files hold its page (index.html): only then does the
// backend serve the UI.
bool has_page(std::span<const state::EmbeddedFile> ui_files);

// The media type of a file, chosen by its extension.
std::string_view media_type(std::string_view name);

}  // namespace trovella::routers

#endif
