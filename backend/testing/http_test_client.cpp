#include "testing/http_test_client.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/url.hpp>

#include <functional>

namespace trovella::testing {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;

HttpTestClient::HttpTestClient(std::uint16_t port) : port_(port), socket_(io_) {
  socket_.connect({asio::ip::make_address_v4("127.0.0.1"), port});
}

Answer HttpTestClient::send(http::Request request) {
  // A Host header set by the caller is kept, so a test can send one of its own.
  if (request.find(bhttp::field::host) == request.end())
    request.set(bhttp::field::host, "127.0.0.1:" + std::to_string(port_));
  request.prepare_payload();
  // A signal (a fuzz target's time-out alarm) interrupts the blocking calls:
  // each goes on where it stopped.
  boost::system::error_code ec;
  // Lives outside the loop because it remembers how much has been sent: a fresh one after an
  // interruption would send the start again.
  bhttp::request_serializer<bhttp::string_body> serializer{request};
  do bhttp::write(socket_, serializer, ec);
  while (ec == asio::error::interrupted);
  if (ec) throw boost::system::system_error(ec);
  bhttp::response_parser<bhttp::string_body> parser;
  // Allows bodies up to 1 GiB, as long lists can pass the parser's default limit.
  parser.body_limit(1u << 30);
  // An answer to HEAD may state a length but carries no body; without this the read would wait for
  // one.
  if (request.method() == http::Verb::head) parser.skip(true);
  do bhttp::read(socket_, buffer_, parser, ec);
  while (ec == asio::error::interrupted);
  if (ec) throw boost::system::system_error(ec);
  return parser.release();
}

Answer HttpTestClient::get(std::string_view target, Headers headers) {
  http::Request request{http::Verb::get, target, 11};
  for (auto [name, value] : headers) request.set(name, value);
  return send(std::move(request));
}

Answer HttpTestClient::post(std::string_view target, std::string body, Headers headers) {
  return send_json(http::Verb::post, target, std::move(body), headers);
}

Answer HttpTestClient::put(std::string_view target, std::string body, Headers headers) {
  return send_json(http::Verb::put, target, std::move(body), headers);
}

Answer HttpTestClient::send_json(http::Verb verb, std::string_view target, std::string body, Headers headers) {
  http::Request request{verb, target, 11};
  request.set(bhttp::field::content_type, "application/json");
  // Set after the content type, so a caller's own Content-Type replaces it.
  for (auto [name, value] : headers) request.set(name, value);
  request.body() = std::move(body);
  return send(std::move(request));
}

std::string HttpTestClient::exchange_raw(std::string_view bytes, std::chrono::milliseconds timeout) {
  asio::write(socket_, asio::buffer(bytes));
  // No text is looked for, so this reads until the server closes the connection or the time is up.
  return read_until("", timeout);
}

std::string HttpTestClient::read_until(std::string_view wanted, std::chrono::milliseconds timeout) {
  std::string received;
  char chunk[65536];
  bool done = false;
  std::function<void(boost::system::error_code, std::size_t)> on_read =
      [&](boost::system::error_code ec, std::size_t n) {
        // Kept before the error is looked at, and searched as a whole, so `wanted` is found even
        // when split between two reads.
        received.append(chunk, n);
        done = ec || (!wanted.empty() && received.find(wanted) != std::string::npos);
        if (!done) socket_.async_read_some(asio::buffer(chunk), on_read);
      };
  socket_.async_read_some(asio::buffer(chunk), on_read);
  // A context that ran out of work stays stopped, and run_for() would return at once without this.
  io_.restart();
  io_.run_for(timeout);
  if (!done) {
    // The pending read refers to this function's locals, so it is cancelled and its handler run
    // before they go.
    socket_.cancel();
    io_.restart();
    io_.run();
  }
  return received;
}

Answer get(std::uint16_t port, std::string_view target, Headers headers) {
  return HttpTestClient(port).get(target, headers);
}

Answer post(std::uint16_t port, std::string_view target, std::string body,
                    Headers headers) {
  return HttpTestClient(port).post(target, std::move(body), headers);
}

Answer put(std::uint16_t port, std::string_view target, std::string body, Headers headers) {
  return HttpTestClient(port).put(target, std::move(body), headers);
}

std::string with_query(std::string_view route, std::string_view name, std::string_view value) {
  // Appending encodes the value: route "/x", name "q" and value "a&b" give "/x?q=a%26b".
  boost::urls::url target(route);
  target.params().append({name, value});
  return std::string(target.buffer());
}

std::uint16_t free_port() {
  boost::asio::io_context io;
  // Port 0 lets the system choose a free port, which is released again on return.
  boost::asio::ip::tcp::acceptor acceptor(
      io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  return acceptor.local_endpoint().port();
}

}  // namespace trovella::testing
