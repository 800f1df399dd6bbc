// The backend's HTTP server: accepts on 127.0.0.1, reads requests on
// keep-alive connections, screens them (OriginPolicy), routes them (Router)
// and answers. Loop routes run on the event-loop thread, pool routes on the
// worker pool. A validation failure is answered 422, an HttpError with its
// status and {"detail": text}, any other failure 500 "Internal Server Error"
// with its description on standard error (or, once a streamed answer has
// begun, by closing the connection).
#ifndef TROVELLA_HTTP_SERVER_HPP
#define TROVELLA_HTTP_SERVER_HPP

#include "http/origin_policy.hpp"
#include "http/router.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/thread_pool.hpp>

#include <cstdint>
#include <optional>

namespace trovella::state {
struct AppState;
}

namespace trovella::http {

struct ServerOptions {
  bool print_access_lines = false;          // one line per request on standard output
  std::size_t body_limit = 64 * 1024 * 1024;  // bytes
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
  boost::asio::awaitable<void> accept(boost::asio::ip::tcp::acceptor& acceptor);
  boost::asio::awaitable<void> session(boost::asio::ip::tcp::socket socket);
  // The answer to one request; nothing when a route streamed it itself.
  boost::asio::awaitable<std::optional<Response>> answer(const Request& request,
                                                         boost::asio::ip::tcp::socket& socket);
  void log_access(const boost::asio::ip::tcp::socket& socket, const Request& request,
                  unsigned status);

  boost::asio::io_context& loop_;
  boost::asio::thread_pool& pool_;
  Router router_;
  state::AppState& app_;
  ServerOptions options_;
  std::optional<OriginPolicy> policy_;
  std::optional<boost::asio::ip::tcp::acceptor> acceptor_;
};

}  // namespace trovella::http

#endif
