// Runs a coroutine to its end on a fresh event loop in the calling thread.
#ifndef TROVELLA_TESTING_RUN_COROUTINE_HPP
#define TROVELLA_TESTING_RUN_COROUTINE_HPP

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

#include <utility>

namespace trovella::testing {

// `make(executor)` gives the awaitable; its result (or failure) is returned
// (or thrown).
template <class Make>
auto run_coroutine(Make make) {
  boost::asio::io_context loop;
  auto result = boost::asio::co_spawn(loop, make(loop.get_executor()), boost::asio::use_future);
  loop.run();
  return result.get();
}

// One call on a Client built from `args` on a fresh event loop; the client
// is closed after the call.
template <class Client, class Call, class... Args>
auto call_client(Call call, const Args&... args) {
  return run_coroutine([&](boost::asio::any_io_executor executor)
                           -> decltype(call(std::declval<Client&>())) {
    Client client(executor, args...);
    auto result = co_await call(client);
    co_await client.close();
    co_return result;
  });
}

}  // namespace trovella::testing

#endif
