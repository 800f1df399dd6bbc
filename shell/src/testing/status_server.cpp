/*
 * Runs an accept loop and one coroutine per connection on a single background thread, which starts
 * with the object and is stopped and joined by its destructor.
 */
#include "testing/status_server.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

#include <string>

namespace trovella::shell::testing {

namespace asio = boost::asio;

StatusServer::StatusServer(std::optional<unsigned> status, std::uint16_t port)
    : status_(status), acceptor_(io_, {asio::ip::make_address_v4("127.0.0.1"), port}) {
  // Asked of the socket because port 0 lets the system choose; callers need the real number.
  port_ = acceptor_.local_endpoint().port();
  // Spawned before the thread starts, as run() returns at once when there is no work.
  asio::co_spawn(io_, accept_loop(), asio::detached);
  thread_ = std::thread([this] { io_.run(); });
}

StatusServer::~StatusServer() {
  io_.stop();
  thread_.join();
}

asio::awaitable<void> StatusServer::accept_loop() {
  for (;;) {
    asio::ip::tcp::socket socket = co_await acceptor_.async_accept(asio::use_awaitable);
    asio::co_spawn(io_, answer(std::move(socket)), asio::detached);
  }
}

asio::awaitable<void> StatusServer::answer(asio::ip::tcp::socket socket) {
  std::string request;
  // Ends with the blank line after the headers. A client that hangs up earlier causes an exception
  // that ends only this coroutine, uncounted.
  co_await asio::async_read_until(socket, asio::dynamic_buffer(request), "\r\n\r\n",
                                  asio::use_awaitable);
  ++requests_;
  if (!status_) {
    // Holds the connection open without a word until the server stops.
    asio::steady_timer forever(io_, asio::steady_timer::time_point::max());
    co_await forever.async_wait(asio::use_awaitable);
  }
  std::string answer = "HTTP/1.1 " + std::to_string(*status_) +
                       " Status\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
  co_await asio::async_write(socket, asio::buffer(answer), asio::use_awaitable);
}

}  // namespace trovella::shell::testing
