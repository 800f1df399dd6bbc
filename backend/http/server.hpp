// The backend's HTTP server: accepts on 127.0.0.1, serves only programs of
// the user who runs it (another account's connections are closed at accept
// where the system names their owner then, else answered 403), reads
// requests on keep-alive connections, screens them (OriginPolicy), routes
// them (Router) and answers. Loop routes run on the event-loop thread, pool
// routes on the worker pool. A validation failure is answered 422, an
// HttpError with its status and {"detail": text}, any other failure 500
// "Internal Server Error" with its description in the log (or, once a
// streamed answer has begun, by closing the connection).
#ifndef TROVELLA_HTTP_SERVER_HPP
#define TROVELLA_HTTP_SERVER_HPP

#include "http/origin_policy.hpp"
#include "http/router.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>

#include <chrono>
#include <cstdint>
#include <list>
#include <string>
#include <optional>

namespace trovella::state {
struct AppState;
}

namespace trovella::http {

struct ServerOptions {
  bool print_access_lines = false;          // one line per request on standard output
  std::size_t body_limit = 64 * 1024 * 1024;  // bytes
  // How long a new connection may take to send its first request's head.
  std::chrono::milliseconds head_timeout{10'000};
};

class Server {
 public:
  Server(boost::asio::io_context& loop, boost::asio::thread_pool& pool, Router router,
         state::AppState& app, ServerOptions options = {});
  Server(const Server&) = delete;
  Server& operator=(const Server&) = delete;

  // Binds 127.0.0.1:`port` (0 picks a free one) and starts accepting on the
  // loop. Returns the bound port. Throws boost::system::system_error.
  std::uint16_t listen(std::uint16_t port);

  // Stops accepting; connections already open go on.
  void stop();

 private:
  // A connection waiting for its next request.
  struct Waiting {
    boost::beast::tcp_stream* stream;
    const boost::beast::http::request_parser<boost::beast::http::string_body>* parser;
    const boost::beast::flat_buffer* buffer;
    bool kept_alive;  // an answer was given on it before
  };

  boost::asio::awaitable<void> accept(boost::asio::ip::tcp::acceptor& acceptor);
  // Starts serving a connection just accepted; `owner_known`: its peer was
  // found to be the current user's already.
  void start_session(boost::asio::ip::tcp::socket socket, bool owner_known);
  boost::asio::awaitable<void> session(boost::asio::ip::tcp::socket socket, bool owner_known);
  // Answers one request read on `stream` (with 403 when `refused`). Returns
  // whether the connection carries the next one.
  boost::asio::awaitable<bool> serve(boost::beast::tcp_stream& stream, const Request& request,
                                     bool refused);
  // Whether the program at the other end of `socket` is not the current
  // user's, or cannot be named (which counts the same); logs a refusal.
  bool from_another_user(const boost::asio::ip::tcp::socket& socket);
  void log_refusal(const std::string& owner);
  // Closes up to `count` connections kept alive after an answer that wait
  // for the next request and have received nothing of it, those waiting
  // longest first, to free their descriptors. Returns how many it closed.
  std::size_t close_idle_connections(std::size_t count);
  // The answer to one request; nothing when a route streamed it itself.
  boost::asio::awaitable<std::optional<Response>> answer(const Request& request,
                                                         boost::asio::ip::tcp::socket& socket);
  void log_access(const boost::asio::ip::tcp::socket& socket, const Request& request,
                  unsigned status);
  // Around each request, from its arrival to its answer sent: once none is
  // under way for a while, the memory freed meanwhile goes back to the system.
  void begin_request();
  void end_request();

  boost::asio::io_context& loop_;
  boost::asio::thread_pool& pool_;
  Router router_;
  state::AppState& app_;
  ServerOptions options_;
  std::optional<OriginPolicy> policy_;
  std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
  std::list<Waiting> waiting_;  // in the order they began to wait
  std::size_t requests_under_way_ = 0;
  boost::asio::steady_timer release_timer_;
  std::chrono::steady_clock::time_point last_refusal_logged_;
  std::size_t refusals_not_logged_ = 0;
};

}  // namespace trovella::http

#endif
