// A stand-in HTTP server on 127.0.0.1 for tests: every request gets the same
// status, or no answer at all.
#ifndef TROVELLA_SHELL_TESTING_STATUS_SERVER_HPP
#define TROVELLA_SHELL_TESTING_STATUS_SERVER_HPP

#include <boost/asio/awaitable.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

#include <atomic>
#include <cstdint>
#include <optional>
#include <thread>

namespace trovella::shell::testing {

class StatusServer {
 public:
  // Listens on `port` (0 for a free one). Without a status, requests are read
  // and left unanswered until the server goes.
  explicit StatusServer(std::optional<unsigned> status, std::uint16_t port = 0);
  StatusServer(const StatusServer&) = delete;
  StatusServer& operator=(const StatusServer&) = delete;
  ~StatusServer();

  std::uint16_t port() const { return port_; }
  // Requests read so far.
  int requests() const { return requests_; }

 private:
  boost::asio::awaitable<void> accept_loop();
  boost::asio::awaitable<void> answer(boost::asio::ip::tcp::socket socket);

  std::optional<unsigned> status_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor acceptor_;
  std::uint16_t port_;
  std::atomic<int> requests_{0};
  std::thread thread_;
};

}  // namespace trovella::shell::testing

#endif
