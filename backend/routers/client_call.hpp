// What the routes that call outside services share: one call with a client
// built for it (closed on every path, a failure of the HTTP client's category
// becoming the 502 "{service} unavailable: {e}"), and the query of the
// cached lists.
#ifndef TROVELLA_ROUTERS_CLIENT_CALL_HPP
#define TROVELLA_ROUTERS_CLIENT_CALL_HPP

#include "http/client_response.hpp"
#include "http/request_context.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>

#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

namespace trovella::routers {

// The query of the cached lists: `refresh` fetches the list again.
struct RefreshQuery {
  bool refresh = false;
};
BOOST_DESCRIBE_STRUCT(RefreshQuery, (), (refresh))

// `call(client)` gives the awaitable of the one call. Every failure outside
// the HTTP client's category passes through.
template <class Client, class Call>
auto with_client(Client& client, std::string_view service, Call call)
    -> boost::asio::awaitable<typename std::invoke_result_t<Call&, Client&>::value_type> {
  std::optional<typename std::invoke_result_t<Call&, Client&>::value_type> result;
  std::exception_ptr failure;
  try {
    result.emplace(co_await call(client));
  } catch (const http::ClientError& e) {
    failure = std::make_exception_ptr(
        http::HttpError(http::Status::bad_gateway, std::string(service) + " unavailable: " + e.what()));
  } catch (...) {
    failure = std::current_exception();
  }
  co_await client.close();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

// The JSON text of a list's answer, written once, to be shared by every
// answer that sends it.
inline std::shared_ptr<const std::string> shared_text(std::string text) {
  return std::make_shared<const std::string>(std::move(text));
}

// Room for the text of a list fetched again: what it took the last time, and
// a little more for a list that grew.
template <class Cache>
std::size_t expected_answer_size(const std::optional<Cache>& cache) {
  if (!cache) return 0;
  std::size_t last = cache->answer->size();
  return last + last / 16;
}

// The answer of a list route with a cache: the cached answer, the cache
// filled first with `fetch()` when there is none yet or the query asks for a
// refresh. Only a fetch that succeeds replaces the cache; of fetches that
// overlap, the last to finish wins.
template <class Cache, class Fetch>
boost::asio::awaitable<http::Response> cached_list(http::RequestContext& context,
                                                   std::optional<Cache>& cache, Fetch fetch) {
  bool refresh = context.query<RefreshQuery>().refresh;
  if (!cache || refresh) cache = co_await fetch();
  co_return http::json_response(http::Status::ok, cache->answer);
}

}  // namespace trovella::routers

#endif
