#include "http/response_stream.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/chunk_encode.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>

#include <array>

namespace trovella::http {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using namespace asio::experimental::awaitable_operators;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Shared with the coroutine that reads the connection while the answer is
// sent, which may outlive the stream by one completion.
struct ResponseStream::Watch {
  explicit Watch(const asio::any_io_executor& executor)
      : gone_signal(executor, asio::steady_timer::time_point::max()) {}

  void mark_gone() {
    gone = true;
    gone_signal.cancel();
  }

  bool gone = false;
  bool stopped = false;  // the stream is done with the socket
  asio::steady_timer gone_signal;
  std::array<char, 1024> discard;
};

// Reads until the peer closes the connection or it fails; what a client sends
// while a streamed answer is under way is not a request we serve.
asio::awaitable<void> ResponseStream::watch_connection(std::shared_ptr<Watch> watch,
                                                       asio::ip::tcp::socket& socket) {
  for (;;) {
    auto [ec, n] = co_await socket.async_read_some(asio::buffer(watch->discard), kNoThrow);
    if (watch->stopped) co_return;
    if (ec) {
      watch->mark_gone();
      co_return;
    }
  }
}

ResponseStream::ResponseStream(asio::ip::tcp::socket& socket, bhttp::fields headers)
    : socket_(socket),
      headers_(std::move(headers)),
      watch_(std::make_shared<Watch>(socket.get_executor())) {}

ResponseStream::~ResponseStream() { watch_->stopped = true; }

bool ResponseStream::client_gone() const { return watch_->gone; }

asio::awaitable<void> ResponseStream::closed() {
  auto watch = watch_;
  if (watch->gone) co_return;
  co_await watch->gone_signal.async_wait(kNoThrow);
}

asio::awaitable<bool> ResponseStream::write(Writing writing) {
  if (watch_->gone) co_return false;
  asio::steady_timer deadline(socket_.get_executor(), kWriteTimeout);
  auto outcome = co_await (std::move(writing) || deadline.async_wait(kNoThrow));
  if (outcome.index() == 1 || std::get<0>(std::get<0>(outcome))) {
    watch_->mark_gone();
    co_return false;
  }
  co_return true;
}

asio::awaitable<bool> ResponseStream::start(Status status, std::string_view content_type) {
  started_ = true;
  asio::co_spawn(socket_.get_executor(), watch_connection(watch_, socket_), asio::detached);

  bhttp::response<bhttp::empty_body> head{status, 11};
  for (const auto& field : headers_) head.set(field.name_string(), field.value());
  head.set(bhttp::field::content_type, content_type);
  head.chunked(true);
  head.keep_alive(false);
  bhttp::response_serializer<bhttp::empty_body> serializer{head};
  // Each write is made before it is awaited: GCC 12 mishandles temporaries
  // inside co_await expressions.
  Writing writing = bhttp::async_write_header(socket_, serializer, kNoThrow);
  co_return co_await write(std::move(writing));
}

asio::awaitable<bool> ResponseStream::send(std::string_view piece) {
  if (piece.empty()) co_return !watch_->gone;  // an empty chunk would end the body
  Writing writing = asio::async_write(socket_, bhttp::make_chunk(asio::buffer(piece)), kNoThrow);
  co_return co_await write(std::move(writing));
}

asio::awaitable<bool> ResponseStream::finish() {
  Writing writing = asio::async_write(socket_, bhttp::make_chunk_last(), kNoThrow);
  co_return co_await write(std::move(writing));
}

}  // namespace trovella::http
