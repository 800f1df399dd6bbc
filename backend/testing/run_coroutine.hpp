// Runs a coroutine to its end on a fresh event loop in the calling thread.
#ifndef TROVELLA_TESTING_RUN_COROUTINE_HPP
#define TROVELLA_TESTING_RUN_COROUTINE_HPP

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/use_future.hpp>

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

}  // namespace trovella::testing

#endif
