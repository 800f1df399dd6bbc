// An answer sent in pieces while the route still works (chunked transfer
// coding, written by Beast's serializer and chunk buffers),
// with notice of a client that goes away: from the first piece on, the
// connection is watched, and `closed()` completes as soon as the peer closes
// it. The connection is not reused after a streamed answer.
//
// Used from the event-loop thread only.
#ifndef TROVELLA_HTTP_RESPONSE_STREAM_HPP
#define TROVELLA_HTTP_RESPONSE_STREAM_HPP

#include "http/response.hpp"

#include <boost/asio/awaitable.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/http/fields.hpp>

#include <boost/system/error_code.hpp>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string_view>
#include <tuple>

namespace trovella::http {

class ResponseStream {
 public:
  // `headers` are added to the answer's head (the cross-origin ones).
  ResponseStream(boost::asio::ip::tcp::socket& socket, boost::beast::http::fields headers);
  ResponseStream(const ResponseStream&) = delete;
  ResponseStream& operator=(const ResponseStream&) = delete;
  ~ResponseStream();

  // Sends the status line and head. Each call returns false once the client
  // has gone away; later calls then send nothing.
  boost::asio::awaitable<bool> start(Status status, std::string_view content_type);
  boost::asio::awaitable<bool> send(std::string_view piece);
  boost::asio::awaitable<bool> finish();

  bool started() const { return started_; }
  bool client_gone() const;

  // Completes when the client has gone away (at once when it already has).
  boost::asio::awaitable<void> closed();

  // How long one piece may wait for a client that reads nothing.
  static constexpr std::chrono::seconds kWriteTimeout{60};

 private:
  struct Watch;
  static boost::asio::awaitable<void> watch_connection(std::shared_ptr<Watch> watch,
                                                       boost::asio::ip::tcp::socket& socket);
  // Awaits `writing`, a write to the socket, for at most kWriteTimeout.
  using Writing = boost::asio::awaitable<std::tuple<boost::system::error_code, std::size_t>>;
  boost::asio::awaitable<bool> write(Writing writing);

  boost::asio::ip::tcp::socket& socket_;
  boost::beast::http::fields headers_;
  std::shared_ptr<Watch> watch_;
  bool started_ = false;
};

}  // namespace trovella::http

#endif
