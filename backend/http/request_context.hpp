// What a route handler gets: the request, its parsed target, the path
// parameters of the matched route and the application's state. The typed
// accessors validate against a described record and throw
// records::ValidationError, which the server answers with 422.
#ifndef TROVELLA_HTTP_REQUEST_CONTEXT_HPP
#define TROVELLA_HTTP_REQUEST_CONTEXT_HPP

#include "http/response.hpp"
#include "records/record_reader.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/url/url_view.hpp>

#include <string>
#include <utility>
#include <vector>

namespace trovella::state {
struct AppState;
}

namespace trovella::http {

using PathParams = std::vector<std::pair<std::string, std::string>>;

struct RequestContext {
  const Request& request;
  boost::urls::url_view target;
  PathParams path_params;
  state::AppState& app;
  // The worker pool, for work too long for the event loop.
  boost::asio::any_io_executor pool;

  // The body as JSON: read when the request has no Content-Type or a JSON
  // one; a missing body, malformed JSON or another content type throws
  // records::ValidationError.
  boost::json::value body_json() const;
  // Query parameters (the last of repeated names wins) and path parameters
  // as an object of strings.
  boost::json::object query_values() const;
  boost::json::object path_values() const;

  template <records::Described T>
  T body() const {
    return records::read<T>(body_json(), {"body"});
  }
  template <records::Described T>
  T query() const {
    return records::read<T>(query_values(), {"query"}, records::Source::text);
  }
  template <records::Described T>
  T path() const {
    return records::read<T>(path_values(), {"path"}, records::Source::text);
  }
};

}  // namespace trovella::http

#endif
