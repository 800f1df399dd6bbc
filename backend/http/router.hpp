// The route table: routes are tried in order; the first whose path and method
// both match handles the request. Patterns are paths whose segments may be
// "{name}" (one non-empty segment) or, last, "{name:path}" (the rest of the
// path, slashes included).
#ifndef TROVELLA_HTTP_ROUTER_HPP
#define TROVELLA_HTTP_ROUTER_HPP

#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>

#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace trovella::http {

class ResponseStream;

// Runs on the event-loop thread; must not block it.
using LoopHandler = boost::asio::awaitable<Response> (*)(RequestContext&);
// Runs on a worker thread of the server's pool; may block.
using PoolHandler = Response (*)(RequestContext&);
// Runs on the event-loop thread and writes its answer itself, as a stream.
using StreamHandler = boost::asio::awaitable<void> (*)(RequestContext&, ResponseStream&);

using Handler = std::variant<LoopHandler, PoolHandler, StreamHandler>;

struct Route {
  std::vector<Verb> methods;
  std::string pattern;
  Handler handler;
};

struct RouteMatch {
  const Route* route;
  PathParams params;
};

// The path matched some routes, none with this method.
struct MethodNotAllowed {
  std::string allow;  // the methods of the first route whose path matched
};

struct NotFound {};

using RouteLookup = std::variant<RouteMatch, MethodNotAllowed, NotFound>;

class Router {
 public:
  explicit Router(std::vector<Route> routes);

  // `path` is the request's percent-decoded path.
  RouteLookup find(Verb method, std::string_view path) const;

 private:
  struct Segment {
    enum Kind { literal, param, rest } kind;
    std::string text;  // the literal, or the parameter's name
  };
  struct Compiled {
    Route route;
    std::vector<Segment> segments;
  };
  static bool match(const Compiled& compiled, std::string_view path, PathParams& params);

  std::vector<Compiled> routes_;
};

}  // namespace trovella::http

#endif
