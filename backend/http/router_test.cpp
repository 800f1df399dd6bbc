/*
 * Checks route order and pattern matching on small tables, without a server: a found route is told
 * by its pattern, and no handler is called.
 */
#include "http/router.hpp"

#include <gtest/gtest.h>

namespace trovella::http {
namespace {

Response answer(RequestContext&) { return Response{}; }

TEST(Router, FirstMatchingRouteWinsAndParametersAreTaken) {
  // The catch-all comes last because order decides: placed first, it would take each GET below.
  Router router({
      {{Verb::get}, "/api/shows", &answer},
      {{Verb::get}, "/api/shows/tags", &answer},
      {{Verb::get}, "/api/shows/{series_id}/episodes", &answer},
      {{Verb::get, Verb::head}, "/assets/{file_path:path}", &answer},
      {{Verb::get}, "/{full_path:path}", &answer},
  });
  struct Case {
    Verb method;
    std::string path;
    std::string pattern;  // of the route found; "405: allow" or "404"
    PathParams params;
  };
  // An empty segment does not fill {series_id}, so "/api/shows//episodes" falls through to the
  // catch-all, which keeps both slashes. "/" matches there too, with an empty parameter. A POST to
  // "/assets/x.js" fits two patterns, yet the allowed methods are "GET, HEAD", from the first of
  // them.
  const Case cases[] = {
      {Verb::get, "/api/shows", "/api/shows", {}},
      {Verb::get, "/api/shows/tags", "/api/shows/tags", {}},
      {Verb::get, "/api/shows/12/episodes", "/api/shows/{series_id}/episodes", {{"series_id", "12"}}},
      {Verb::get, "/api/shows//episodes", "/{full_path:path}", {{"full_path", "api/shows//episodes"}}},
      {Verb::get, "/api/shows/", "/{full_path:path}", {{"full_path", "api/shows/"}}},
      {Verb::head, "/assets/a/b.js", "/assets/{file_path:path}", {{"file_path", "a/b.js"}}},
      {Verb::get, "/", "/{full_path:path}", {{"full_path", ""}}},
      {Verb::post, "/assets/x.js", "405: GET, HEAD", {}},
      {Verb::post, "/api/nope", "405: GET", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto found = router.find(c.method, c.path);
    if (auto* match = std::get_if<RouteMatch>(&found)) {
      EXPECT_EQ(match->route->pattern, c.pattern);
      EXPECT_EQ(match->params, c.params);
    } else if (auto* refused = std::get_if<MethodNotAllowed>(&found)) {
      EXPECT_EQ("405: " + refused->allow, c.pattern);
    } else {
      EXPECT_EQ("404", c.pattern);
    }
  }
}

TEST(Router, UnknownPathIsNotFound) {
  Router router({{{Verb::get}, "/api/health", &answer}});
  // Without a catch-all a trailing slash makes an unknown path. The POST is 404 and not 405, which
  // needs a route whose path matches.
  EXPECT_TRUE(std::holds_alternative<NotFound>(router.find(Verb::get, "/api/health/")));
  EXPECT_TRUE(std::holds_alternative<NotFound>(router.find(Verb::post, "/api")));
}

}  // namespace
}  // namespace trovella::http
