// The backend's route table, in the order routes are tried.
#ifndef TROVELLA_MAIN_ROUTES_HPP
#define TROVELLA_MAIN_ROUTES_HPP

#include "http/router.hpp"

#include <vector>

namespace trovella::main {

// `with_ui`: add the asset route and the page fallback, which exist only when
// the backend carries the web UI.
std::vector<http::Route> backend_routes(bool with_ui);

}  // namespace trovella::main

#endif
