/*
 * Turns an asynchronous HTTP exchange into one blocking call: each probe runs a coroutine on an
 * io_context of its own, which connects, asks and reads the answer's header, and any error on the
 * way becomes a plain false.
 */
#include "lib/health_probe.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>

#include <string>

namespace trovella::shell {

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;

asio::awaitable<unsigned> health_status(std::uint16_t port, std::chrono::milliseconds timeout) {
  beast::tcp_stream stream(co_await asio::this_coro::executor);
  // One deadline for the whole exchange.
  stream.expires_after(timeout);
  co_await stream.async_connect({asio::ip::make_address_v4("127.0.0.1"), port}, asio::use_awaitable);

  beast::http::request<beast::http::empty_body> request(beast::http::verb::get, "/api/health", 11);
  request.set(beast::http::field::host, "127.0.0.1:" + std::to_string(port));
  co_await beast::http::async_write(stream, request, asio::use_awaitable);

  beast::flat_buffer buffer;
  beast::http::response_parser<beast::http::empty_body> parser;
  // Stops after the header, since the status is all that counts; reading on with an empty_body
  // parser would make an answer that has a body an error.
  co_await beast::http::async_read_header(stream, buffer, parser, asio::use_awaitable);
  co_return parser.get().result_int();
}

}  // namespace

bool backend_answers_health(std::uint16_t port, std::chrono::milliseconds timeout) noexcept {
  try {
    asio::io_context io;
    unsigned status = 0;
    // An exception from the coroutine arrives here as `error`; status then stays 0, which fails
    // the range test below.
    asio::co_spawn(io, health_status(port, timeout), [&](std::exception_ptr error, unsigned result) {
      if (!error) status = result;
    });
    // Blocks until the coroutine has ended, so the handler's reference to `status` stays valid.
    io.run();
    return status >= 200 && status <= 299;
  } catch (...) {
    return false;
  }
}

}  // namespace trovella::shell
