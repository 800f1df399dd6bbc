// One call to an outside service with a client built for it: the client is
// closed on every path, and a failure of the HTTP client's category becomes
// the 502 "{service} unavailable: {e}". Every other failure passes through.
#ifndef TROVELLA_ROUTERS_CLIENT_CALL_HPP
#define TROVELLA_ROUTERS_CLIENT_CALL_HPP

#include "http/client_response.hpp"
#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>

#include <exception>
#include <optional>
#include <string_view>
#include <type_traits>

namespace trovella::routers {

// `call(client)` gives the awaitable of the one call.
template <class Client, class Call>
auto call_once(Client& client, std::string_view service, Call call)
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
  co_await client.aclose();
  if (failure) std::rethrow_exception(failure);
  co_return std::move(*result);
}

}  // namespace trovella::routers

#endif
