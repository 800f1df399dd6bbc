/*
 * Compiles route patterns into segments once, then looks up requests by walking the routes in the
 * order given. find() asks match() about the path first and compares the method afterwards, which
 * is how it tells a wrong method from an unknown path. The first route that fits both wins, so a
 * specific pattern must stand before a general one that also fits.
 */
#include "http/router.hpp"

#include <algorithm>
#include <stdexcept>

namespace trovella::http {

namespace {

// The parts are views into the path and must not outlive it.
std::vector<std::string_view> split_path(std::string_view path) {
  // "/a/b" gives "a", "b"; "/" gives one empty segment.
  std::vector<std::string_view> parts;
  if (path.starts_with('/')) path.remove_prefix(1);
  for (;;) {
    auto slash = path.find('/');
    parts.push_back(path.substr(0, slash));
    if (slash == std::string_view::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

std::string join_methods(const std::vector<Verb>& methods) {
  std::string text;
  for (Verb method : methods) {
    if (!text.empty()) text += ", ";
    text += boost::beast::http::to_string(method);
  }
  return text;
}

}  // namespace

Router::Router(std::vector<Route> routes) {
  for (auto& route : routes) {
    // The route is moved in before its pattern is split, so the views point into compiled.
    // Segments copy their text, which keeps them valid when compiled is moved again below.
    Compiled compiled{std::move(route), {}};
    for (std::string_view part : split_path(compiled.route.pattern)) {
      if (part.starts_with('{') && part.ends_with('}')) {
        std::string_view name = part.substr(1, part.size() - 2);
        // For "{file:path}" the name is "file:path"; cutting the five characters of ":path" leaves
        // "file".
        if (name.ends_with(":path")) {
          compiled.segments.push_back({Segment::rest, std::string(name.substr(0, name.size() - 5))});
        } else {
          compiled.segments.push_back({Segment::param, std::string(name)});
        }
      } else {
        compiled.segments.push_back({Segment::literal, std::string(part)});
      }
    }
    routes_.push_back(std::move(compiled));
  }
}

bool Router::match(const Compiled& compiled, std::string_view path, PathParams& params) {
  // The vector is reused from route to route, and a failed match may leave parameters behind.
  params.clear();
  if (path.starts_with('/')) path.remove_prefix(1);
  for (const Segment& segment : compiled.segments) {
    if (segment.kind == Segment::rest) {
      // Takes all that is left, slashes included and possibly nothing, so segments after it are
      // not looked at. "/files/{p:path}" gives "a/b" for "/files/a/b", but does not match
      // "/files".
      params.emplace_back(segment.text, std::string(path));
      return true;
    }
    auto slash = path.find('/');
    std::string_view part = path.substr(0, slash);
    // A literal must be equal; a parameter takes any text but an empty one.
    if (segment.kind == Segment::literal ? part != segment.text : part.empty()) return false;
    if (segment.kind == Segment::param) params.emplace_back(segment.text, std::string(part));
    // Pattern and path must end together, so "/a/" does not match the pattern "/a". The last
    // segment is recognised by its address.
    if (&segment != &compiled.segments.back()) {
      if (slash == std::string_view::npos) return false;
      path.remove_prefix(slash + 1);
    } else if (slash != std::string_view::npos) {
      return false;
    }
  }
  return true;
}

RouteLookup Router::find(Verb method, std::string_view path) const {
  const Compiled* path_only = nullptr;
  PathParams params;
  for (const Compiled& compiled : routes_) {
    if (!match(compiled, path, params)) continue;
    const auto& methods = compiled.route.methods;
    // The match points into routes_, so it must not be used after the router is gone.
    if (std::find(methods.begin(), methods.end(), method) != methods.end())
      return RouteMatch{&compiled.route, std::move(params)};
    // The search goes on, because a later route may take the same path with this method.
    if (!path_only) path_only = &compiled;
  }
  if (path_only) return MethodNotAllowed{join_methods(path_only->route.methods)};
  return NotFound{};
}

}  // namespace trovella::http
