#include "http/server.hpp"

#include "http/response_stream.hpp"
#include "log/log.hpp"
#include "platform/listening_socket.hpp"
#include "platform/peer_owner.hpp"
#include "platform/process.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/serializer.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/core/demangle.hpp>
#include <boost/url/parse.hpp>

#include <fmt/format.h>

#include <cstdio>
#include <exception>
#include <system_error>
#include <tuple>
#include <typeinfo>

namespace trovella::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::chrono::seconds kIdleTimeout{75};
constexpr std::chrono::seconds kWriteTimeout{60};
// A large answer goes out a slice a turn, so that many clients fetching
// large answers at once do not make the loop's turns long and hold up new
// connections and small requests waiting behind them.
constexpr std::size_t kWriteSlice = 256 * 1024;
// How long the server stays without a request before the memory its answers
// freed goes back to the system: the lists of one screen come in a burst, and
// the next burst reuses what the last one left.
constexpr std::chrono::seconds kReleaseMemoryAfter{2};
// Idle connections closed at once when descriptors run out: room for the new
// client and for what its request opens.
constexpr std::size_t kReclaimedConnections = 8;
constexpr std::chrono::seconds kRefusalLogInterval{1};

std::shared_ptr<spdlog::logger> server_log() {
  static auto logger = log::get("http_server");
  return logger;
}

// The backend's own log, where failures go that nobody handled: app.log is
// what people send with a report.
std::shared_ptr<spdlog::logger> main_log() {
  static auto logger = log::get("main");
  return logger;
}

// The path a request asked for, without its query, which may carry what the
// log should not keep.
std::string_view request_path(const Request& request) {
  std::string_view target = request.target();
  return target.substr(0, target.find('?'));
}

bool out_of_descriptors(const boost::system::error_code& ec) {
  return ec == boost::system::errc::too_many_files_open ||
         ec == boost::system::errc::too_many_files_open_in_system;
}

platform::Ipv4Endpoint ipv4(const tcp::endpoint& endpoint) {
  return {endpoint.address().to_v4().to_bytes(), endpoint.port()};
}

// The one place where a failure escaping a route becomes an answer.
Response answer_failure(std::exception_ptr failure, const Request& request) {
  try {
    std::rethrow_exception(failure);
  } catch (const records::ValidationError& e) {
    return validation_response(e.problems());
  } catch (const HttpError& e) {
    return detail_response(e.status(), e.what());
  } catch (const std::exception& e) {
    main_log()->error("Exception in request {} {}: {}: {}", std::string_view(request.method_string()),
                      request_path(request), boost::core::demangle(typeid(e).name()), e.what());
  } catch (...) {
    main_log()->error("Exception in request {} {}: unknown failure",
                      std::string_view(request.method_string()), request_path(request));
  }
  return text_response(Status::internal_server_error, "Internal Server Error",
                       "text/plain; charset=utf-8");
}

}  // namespace

Server::Server(asio::io_context& loop, asio::thread_pool& pool, Router router, state::AppState& app,
               ServerOptions options)
    : loop_(loop),
      pool_(pool),
      router_(std::move(router)),
      app_(app),
      options_(options),
      release_timer_(loop),
      last_refusal_logged_(std::chrono::steady_clock::now() - kRefusalLogInterval) {}

std::uint16_t Server::listen(std::uint16_t port) {
  tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
  acceptor_.emplace(loop_);
  acceptor_->open(endpoint.protocol());
  platform::claim_port_for(*acceptor_);
  acceptor_->bind(endpoint);
  acceptor_->listen(asio::socket_base::max_listen_connections);
  std::uint16_t bound = acceptor_->local_endpoint().port();
  policy_.emplace(bound);
  asio::co_spawn(loop_, accept(*acceptor_), asio::detached);
  return bound;
}

void Server::stop() {
  if (acceptor_) acceptor_->close();
}

// Each wake-up takes every connection waiting in the kernel's queue: taking
// one a turn would leave new clients queued while the loop is busy. The wait
// for the next one is an accept too, not a wait for the listening socket to
// become readable: on Windows that wait is a zero-byte receive, which a
// listening socket never completes.
asio::awaitable<void> Server::accept(tcp::acceptor& acceptor) {
  acceptor.non_blocking(true);
  for (;;) {
    tcp::socket socket(loop_);
    boost::system::error_code ec;
    acceptor.accept(socket, ec);
    if (!acceptor.is_open()) co_return;
    if (ec == asio::error::would_block || ec == asio::error::try_again) {
      std::tie(ec) = co_await acceptor.async_accept(socket, kNoThrow);
      if (ec == asio::error::operation_aborted || !acceptor.is_open()) co_return;
    }
    if (!ec) {
      // Where the system names the peer's owner at once, a stranger's
      // connection is closed before anything is read from it: it holds no
      // descriptor of ours while its program waits.
      if (platform::kPeerOwnerKnownAtAccept && from_another_user(socket)) {
        boost::system::error_code ignored;
        socket.set_option(asio::socket_base::linger(true, 0), ignored);  // reset, not a wait in TIME_WAIT
        continue;
      }
      start_session(std::move(socket), platform::kPeerOwnerKnownAtAccept);
      continue;
    }
    if (out_of_descriptors(ec) && close_idle_connections(kReclaimedConnections) > 0) continue;
    // Out of descriptors with no idle connection to close, and the like:
    // give the system a moment.
    asio::steady_timer pause(loop_, std::chrono::milliseconds(100));
    co_await pause.async_wait(kNoThrow);
  }
}

void Server::start_session(tcp::socket socket, bool owner_known) {
  asio::co_spawn(loop_, session(std::move(socket), owner_known), [](std::exception_ptr failure) {
    if (!failure) return;
    try {
      std::rethrow_exception(failure);
    } catch (const std::exception& e) {
      main_log()->error("Connection failed: {}", e.what());
    }
  });
}

bool Server::from_another_user(const tcp::socket& socket) {
  boost::system::error_code ec;
  tcp::endpoint ours = socket.local_endpoint(ec);
  tcp::endpoint peer = ec ? tcp::endpoint() : socket.remote_endpoint(ec);
  platform::PeerOwner owner{.description = "unknown: the connection is gone"};
  if (!ec) {
    try {
      owner = platform::loopback_peer_owner(ipv4(ours), ipv4(peer));
    } catch (const std::system_error& e) {
      // Looking up takes a descriptor too.
      if (out_of_descriptors(e.code()) && close_idle_connections(kReclaimedConnections) > 0)
        return from_another_user(socket);
      owner.description = fmt::format("unknown: {}", e.what());
    }
  }
  if (!owner.current_user) log_refusal(owner.description);
  return !owner.current_user;
}

void Server::log_refusal(const std::string& owner) {
  // At most a line a second: a program that opens connection after
  // connection must not fill the disk with the log.
  auto now = std::chrono::steady_clock::now();
  if (now - last_refusal_logged_ < kRefusalLogInterval) {
    ++refusals_not_logged_;
    return;
  }
  if (refusals_not_logged_ > 0) {
    server_log()->warn("Refused a connection from a program of another user ({}), and {} more since "
                       "the last such line",
                       owner, refusals_not_logged_);
  } else {
    server_log()->warn("Refused a connection from a program of another user ({})", owner);
  }
  last_refusal_logged_ = now;
  refusals_not_logged_ = 0;
}

std::size_t Server::close_idle_connections(std::size_t count) {
  std::size_t closed = 0;
  for (const Waiting& waiting : waiting_) {
    if (closed == count) break;
    // A new connection is never idle: its client opened it to send a request,
    // which may even be read already, its completion not yet handled. A
    // connection kept alive may be closed by HTTP's rules, unless its next
    // request has begun to come.
    if (!waiting.kept_alive || !waiting.stream->socket().is_open() || waiting.parser->got_some() ||
        waiting.buffer->size() != 0)
      continue;
    boost::system::error_code ec;
    if (waiting.stream->socket().available(ec) > 0) continue;
    waiting.stream->close();  // its session ends when its read completes, aborted
    ++closed;
  }
  return closed;
}

asio::awaitable<void> Server::session(tcp::socket socket, bool owner_known) {
  beast::tcp_stream stream(std::move(socket));
  beast::flat_buffer buffer;
  // Where the owner of the peer was not known at accept, it is asked once
  // the first request has come: Wine keeps a client's socket in its own
  // server process until the client first uses it, and names no owner for it
  // before.
  std::optional<bool> refused;
  if (owner_known) refused = false;
  for (bool kept_alive = false;; kept_alive = true) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.body_limit(options_.body_limit);
    auto waiting = waiting_.insert(waiting_.end(), {&stream, &parser, &buffer, kept_alive});
    // A new connection was opened to send a request: its head comes soon or
    // not at all, and the descriptor is not held for it longer. One kept
    // alive after an answer may wait longer for the next.
    stream.expires_after(kept_alive ? kIdleTimeout : options_.head_timeout);
    auto [read_error, read_size] = co_await bhttp::async_read_header(stream, buffer, parser, kNoThrow);
    if (!read_error && !parser.is_done()) {
      stream.expires_after(kIdleTimeout);
      std::tie(read_error, read_size) = co_await bhttp::async_read(stream, buffer, parser, kNoThrow);
    }
    waiting_.erase(waiting);
    if (read_error) {
      if (read_error.category() == bhttp::make_error_code(bhttp::error::bad_target).category() &&
          read_error != bhttp::error::end_of_stream && read_error != bhttp::error::partial_message) {
        Response refusal = read_error == bhttp::error::body_limit
                               ? detail_response(Status::payload_too_large, "Request body too large")
                               : text_response(Status::bad_request, "Invalid HTTP request received.",
                                               "text/plain; charset=utf-8");
        refusal.keep_alive(false);
        stream.expires_after(kWriteTimeout);
        co_await bhttp::async_write(stream, refusal, kNoThrow);
      }
      break;
    }
    Request request = parser.release();
    stream.expires_never();
    if (!refused) refused = from_another_user(stream.socket());
    bool go_on = false;
    try {
      go_on = co_await serve(stream, request, *refused);
    } catch (const std::exception& e) {
      main_log()->error("Connection failed in request {} {}: {}",
                        std::string_view(request.method_string()), request_path(request), e.what());
    }
    if (!go_on) break;
  }
  boost::system::error_code ignored;
  stream.socket().shutdown(tcp::socket::shutdown_send, ignored);
}

asio::awaitable<bool> Server::serve(beast::tcp_stream& stream, const Request& request, bool refused) {
  begin_request();
  struct RequestDone {
    Server& server;
    ~RequestDone() { server.end_request(); }
  } request_done{*this};
  // Another user's program learns nothing, whatever it asks.
  std::optional<Response> response;
  if (refused) response = detail_response(Status::forbidden, "Forbidden");
  else response = co_await answer(request, stream.socket());
  log_access(stream.socket(), request, response ? response->result_int() : 200);
  if (!response) co_return false;  // streamed; the connection is not reused
  if (response->result() != Status::internal_server_error) policy_->decorate(request, *response);
  response->keep_alive(request.keep_alive() && !refused);
  // The answer to a HEAD is the header of the GET's (its Content-Length
  // included): a body would be read as the next answer on the connection.
  if (request.method() == Verb::head) response->body() = {};
  stream.expires_after(kWriteTimeout);
  bhttp::response_serializer<AnswerBody> serializer(*response);
  serializer.limit(kWriteSlice);
  auto [write_error, written] = co_await bhttp::async_write(stream, serializer, kNoThrow);
  co_return !write_error && response->keep_alive();
}

asio::awaitable<std::optional<Response>> Server::answer(const Request& request,
                                                        tcp::socket& socket) {
  if (auto refusal = policy_->screen(request)) co_return std::move(*refusal);
  auto target = boost::urls::parse_origin_form(request.target());
  if (!target) co_return detail_response(Status::bad_request, "Invalid request target");

  auto lookup = router_.find(request.method(), target->path());
  if (std::holds_alternative<NotFound>(lookup))
    co_return detail_response(Status::not_found, "Not Found");
  if (auto* refused = std::get_if<MethodNotAllowed>(&lookup)) {
    Response response = detail_response(Status::method_not_allowed, "Method Not Allowed");
    response.set(bhttp::field::allow, refused->allow);
    co_return response;
  }

  auto& match = std::get<RouteMatch>(lookup);
  RequestContext context{request, *target, std::move(match.params), app_, pool_.get_executor()};
  const Handler& handler = match.route->handler;
  std::exception_ptr failure;
  if (auto* loop_handler = std::get_if<LoopHandler>(&handler)) {
    try {
      co_return co_await (*loop_handler)(context);
    } catch (...) {
      failure = std::current_exception();
    }
  } else if (auto* pool_handler = std::get_if<PoolHandler>(&handler)) {
    try {
      co_return co_await asio::co_spawn(
          pool_, [&]() -> asio::awaitable<Response> { co_return (*pool_handler)(context); },
          asio::use_awaitable);
    } catch (...) {
      failure = std::current_exception();
    }
  } else {
    bhttp::fields cross_origin;
    policy_->decorate(request, cross_origin);
    ResponseStream stream(socket, std::move(cross_origin));
    try {
      co_await std::get<StreamHandler>(handler)(context, stream);
    } catch (...) {
      failure = std::current_exception();
    }
    if (stream.started()) {
      // Too late for another answer: report the failure and close.
      if (failure) answer_failure(failure, request);
      co_return std::nullopt;
    }
    if (!failure) failure = std::make_exception_ptr(std::logic_error("stream route sent nothing"));
  }
  co_return answer_failure(failure, request);
}

void Server::begin_request() {
  ++requests_under_way_;
  release_timer_.cancel();
}

void Server::end_request() {
  if (--requests_under_way_ > 0) return;
  release_timer_.expires_after(kReleaseMemoryAfter);
  release_timer_.async_wait([this](const boost::system::error_code& ec) {
    if (!ec && requests_under_way_ == 0) platform::release_free_memory();
  });
}

void Server::log_access(const tcp::socket& socket, const Request& request, unsigned status) {
  if (!options_.print_access_lines) return;
  boost::system::error_code ignored;
  auto peer = socket.remote_endpoint(ignored);
  fmt::print("{}:{} - \"{} {} HTTP/{}.{}\" {}\n", peer.address().to_string(), peer.port(),
             std::string_view(request.method_string()), std::string_view(request.target()),
             request.version() / 10, request.version() % 10, status);
  std::fflush(stdout);
}

}  // namespace trovella::http
