#include "http/http_client.hpp"

#include "http/gzip.hpp"
#include "http/offloaded_reader.hpp"
#include "log/log.hpp"
#include "records/text_case.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/encode.hpp>
#include <boost/url/parse.hpp>
#include <boost/url/rfc/pchars.hpp>
#include <boost/url/rfc/unreserved_chars.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cstdint>
#include <stdexcept>
#include <vector>

namespace trovella::http {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
namespace urls = boost::urls;
using asio::ip::tcp;
using namespace asio::experimental::awaitable_operators;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);
constexpr std::string_view kUserAgent = "trovella/2.0.0";
constexpr urls::grammar::lut_chars kPathChars = urls::pchars + urls::grammar::lut_chars('/');

std::shared_ptr<spdlog::logger> client_log() {
  static auto logger = log::get("http_client");
  return logger;
}

// Four dot-separated numbers that URL grammar took for a name because they
// are not a valid IPv4 address, such as 192.168.1.300.
bool is_bad_ipv4(std::string_view host) {
  int parts = 0;
  for (std::size_t start = 0;; ++parts) {
    std::size_t dot = std::min(host.find('.', start), host.size());
    std::string_view part = host.substr(start, dot - start);
    if (part.empty() || part.find_first_not_of("0123456789") != std::string_view::npos) return false;
    if (dot == host.size()) return parts + 1 == 4;
    start = dot + 1;
  }
}

// The gzip inflater an answer needs; none for an answer sent as it is.
// Throws ClientError for an encoding that cannot be undone.
std::unique_ptr<GzipInflater> decoder_for(std::string_view content_encoding, std::string_view url) {
  std::string encoding = records::lower_ascii(content_encoding);
  std::erase_if(encoding, [](char c) { return c == ' ' || c == '\t'; });
  if (encoding.empty() || encoding == "identity") return nullptr;
  if (encoding == "gzip" || encoding == "x-gzip") return std::make_unique<GzipInflater>();
  throw ClientError(
      fmt::format("Cannot decode the answer from {}: content encoding '{}'", url, encoding));
}

// A time-out in words: "within 30 s", "within 0.5 s".
std::string within(std::chrono::milliseconds limit) {
  return fmt::format("within {:g} s", static_cast<double>(limit.count()) / 1000.0);
}

NoAnswer connect_timeout(std::string_view origin, std::chrono::milliseconds limit) {
  return NoAnswer(fmt::format("Timed out connecting to {}", origin), "no connection " + within(limit));
}

// A failure to read the answer's header: nothing of an answer came.
[[noreturn]] void fail_without_answer(const boost::system::error_code& ec, std::string_view url,
                                      std::chrono::milliseconds limit) {
  if (ec == beast::error::timeout)
    throw NoAnswer(fmt::format("Timed out reading the answer from {}", url), "no answer " + within(limit));
  if (ec == bhttp::error::end_of_stream)
    throw NoAnswer(fmt::format("Server disconnected without sending an answer ({})", url),
                   "the connection was closed without an answer");
  throw NoAnswer(fmt::format("Failed reading the answer from {}: {}", url, ec.message()), ec.message());
}

// The endpoints of `host`:`service`, looked up unless the address is
// numeric, as a media server's often is: the resolver would take a trip
// through a thread of its own. Throws NoAnswer, naming `origin`.
asio::awaitable<std::vector<tcp::endpoint>> resolve(asio::any_io_executor executor, const std::string& host,
                                                    const std::string& service, const std::string& origin,
                                                    std::chrono::milliseconds limit,
                                                    std::chrono::steady_clock::time_point deadline) {
  // The strings are the client's, which outlives the connect that awaits this.
  boost::system::error_code not_numeric;
  asio::ip::address address = asio::ip::make_address(host, not_numeric);
  if (!not_numeric)
    co_return std::vector{tcp::endpoint(address, static_cast<std::uint16_t>(std::stoul(service)))};

  tcp::resolver resolver(executor);
  asio::steady_timer timer(executor, deadline);
  auto resolved =
      co_await (resolver.async_resolve(host, service, kNoThrow) || timer.async_wait(kNoThrow));
  if (resolved.index() == 1) throw connect_timeout(origin, limit);
  auto [resolve_error, results] = std::get<0>(std::move(resolved));
  if (resolve_error)
    throw NoAnswer(fmt::format("Cannot connect to {}: {}", origin, resolve_error.message()),
                   resolve_error.message());
  std::vector<tcp::endpoint> endpoints;
  for (const auto& result : results) endpoints.push_back(result.endpoint());
  co_return endpoints;
}

[[noreturn]] void fail(const boost::system::error_code& ec, std::string_view doing,
                       std::string_view url) {
  if (ec == beast::error::timeout) throw ClientError(fmt::format("Timed out {} {}", doing, url));
  if (ec == bhttp::error::end_of_stream)
    throw ClientError(fmt::format("Server disconnected without sending an answer ({})", url));
  throw ClientError(fmt::format("Failed {} {}: {}", doing, url, ec.message()));
}

ClientError decode_failure(std::string_view url, const std::exception& e) {
  return ClientError(fmt::format("Cannot decode the gzip answer from {}: {}", url, e.what()));
}

// A failure's own text, for the log.
std::string text_of(const std::exception_ptr& failure) {
  try {
    std::rethrow_exception(failure);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "unknown failure";
  }
}

using AnswerParser = bhttp::response_parser<bhttp::buffer_body>;

// Where the body of one answer goes: kept whole, or handed as it arrives to
// the caller's reader, here or on the reader's strand (OffloadedReader). The
// reader's failure is kept here and nowhere else; once it has one, the rest
// of the answer is of no use.
//
// For a reader the body passes through a piece at a time: neither it nor its
// compressed form is held whole. Kept whole, it is inflated at the end in one
// go, into room of the size the gzip trailer states: growing a large text
// step by step touches fresh memory again and again.
class BodySink {
 public:
  BodySink(BodyReader* reader, std::unique_ptr<GzipInflater> inflater, std::string_view url,
           const asio::any_io_executor& loop, const std::optional<asio::any_io_executor>& reader_work)
      : reader_(reader), inflater_(std::move(inflater)), url_(url) {
    if (reader_ && reader_work) offloaded_.emplace(*reader_, loop, *reader_work);
  }

  bool reader_failed() const { return reader_failure_ || (offloaded_ && offloaded_->failed()); }

  // The next piece of the body as it came. Throws ClientError when it cannot
  // be inflated.
  asio::awaitable<void> take(std::string_view received) {
    if (!reader_) {
      body_.append(received);
      co_return;
    }
    try {
      if (inflater_) inflater_->write(received, [this](std::string_view piece) { deliver(piece); });
      else deliver(received);
    } catch (const std::exception& e) {
      if (reader_failure_) co_return;
      throw decode_failure(url_, e);
    }
    if (offloaded_) co_await offloaded_->room();
  }

  // The body has come to its end. Throws ClientError when it cannot be
  // inflated.
  void end() {
    if (!inflater_) return;
    try {
      if (reader_) inflater_->finish();
      else body_ = gunzip(body_);
    } catch (const std::exception& e) {
      throw decode_failure(url_, e);
    }
  }

  // Waits for the pieces still on their way to the reader, which refer to it
  // (on every path that leaves the answer unread); the reader's failure, if
  // it has one.
  asio::awaitable<std::exception_ptr> settle() {
    if (offloaded_ && !reader_failure_) {
      co_await offloaded_->drain();
      reader_failure_ = offloaded_->failure();
    }
    co_return reader_failure_;
  }

  // The body kept whole; empty when a reader took it.
  std::string take_body() { return std::move(body_); }

  // Tells the reader the body is complete; its failure, if it has one.
  asio::awaitable<std::exception_ptr> finish_reader() {
    if (!reader_) co_return nullptr;
    try {
      if (offloaded_) co_await offloaded_->finish();
      else reader_->finish();
    } catch (...) {
      reader_failure_ = std::current_exception();
    }
    co_return reader_failure_;
  }

 private:
  void deliver(std::string_view piece) {
    if (offloaded_) return offloaded_->write(piece);
    try {
      reader_->write(piece);
    } catch (...) {
      reader_failure_ = std::current_exception();
      throw;
    }
  }

  BodyReader* reader_;
  std::unique_ptr<GzipInflater> inflater_;
  std::string_view url_;
  std::optional<OffloadedReader> offloaded_;
  std::exception_ptr reader_failure_;
  std::string body_;
};

}  // namespace

struct HttpClient::Connection {
  // Beast reads no more than the buffer has room for, 512 bytes at the
  // least: without room made first, a large answer takes thousands of reads.
  explicit Connection(const asio::any_io_executor& executor) : stream(executor) {
    buffer.reserve(64 * 1024);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;
  ~Connection() {
    boost::system::error_code ignored;
    stream.socket().shutdown(tcp::socket::shutdown_both, ignored);
    stream.socket().close(ignored);
  }

  // Whether the connection can carry another request: still open, and since
  // its last answer the server has neither sent anything nor closed it.
  bool still_usable() {
    tcp::socket& socket = stream.socket();
    if (!socket.is_open() || buffer.size() != 0) return false;
    boost::system::error_code ec;
    socket.non_blocking(true, ec);
    char byte;
    socket.receive(asio::buffer(&byte, 1), tcp::socket::message_peek, ec);
    boost::system::error_code ignored;
    socket.non_blocking(false, ignored);
    return ec == asio::error::would_block;
  }

  // Reads what comes next of the answer into `parser`. Throws ClientError;
  // NoAnswer while not even the header has come.
  asio::awaitable<void> read_some(AnswerParser& parser, std::chrono::milliseconds timeout,
                                  const std::string& url) {
    stream.expires_after(timeout);
    auto [read_error, read] = co_await bhttp::async_read_some(stream, buffer, parser, kNoThrow);
    if (!read_error || read_error == bhttp::error::need_buffer) co_return;
    if (!parser.is_header_done()) fail_without_answer(read_error, url, timeout);
    fail(read_error, "reading the answer from", url);
  }

  // Reads the body into `sink`, to its end or until the sink's reader fails.
  // Throws ClientError.
  asio::awaitable<void> read_body(AnswerParser& parser, BodySink& sink,
                                  std::chrono::milliseconds timeout, const std::string& url) {
    std::vector<char> piece(64 * 1024);
    auto& body = parser.get().body();
    while (!parser.is_done() && !sink.reader_failed()) {
      body.data = piece.data();
      body.size = piece.size();
      co_await read_some(parser, timeout, url);
      std::string_view received(piece.data(), piece.size() - body.size);
      if (!received.empty()) co_await sink.take(received);
    }
    if (!sink.reader_failed()) sink.end();
  }

  beast::tcp_stream stream;
  beast::flat_buffer buffer;
};

HttpClient::HttpClient(asio::any_io_executor executor, std::string_view base_address,
                       HeaderList default_headers, ClientTimeouts timeouts)
    : executor_(std::move(executor)), headers_(std::move(default_headers)), timeouts_(timeouts) {
  auto parsed = urls::parse_absolute_uri(base_address);
  if (!parsed)
    throw InvalidAddress(fmt::format("Invalid address '{}': {}", base_address, parsed.error().message()));
  urls::url_view base = *parsed;
  if (base.scheme_id() != urls::scheme::http || !base.has_authority())
    throw InvalidAddress(fmt::format("Invalid address '{}': not an http address", base_address));
  // The URL parser lets a port run into a path that does not start with "/"
  // ("host:7878radarr"); no such address exists.
  if (!base.encoded_path().empty() && !base.encoded_path().starts_with('/'))
    throw InvalidAddress(fmt::format("Invalid address '{}': invalid port", base_address));
  if (base.host_type() == urls::host_type::name && is_bad_ipv4(base.encoded_host()))
    throw InvalidAddress(fmt::format("Invalid address '{}': invalid IPv4 address", base_address));
  service_ = base.port().empty() ? "80" : std::string(base.port());
  if (service_.size() > 5 || std::stoul(service_) > 65535)
    throw InvalidAddress(fmt::format("Invalid address '{}': port out of range", base_address));
  host_ = base.host_address();
  host_header_ = base.encoded_host_and_port();
  origin_ = "http://" + host_header_;
  base_path_ = base.encoded_path();
  if (!base_path_.ends_with('/')) base_path_ += '/';
}

HttpClient::~HttpClient() = default;

std::string HttpClient::target(std::string_view path, const QueryParams& query) const {
  while (path.starts_with('/')) path.remove_prefix(1);
  std::string target = base_path_ + urls::encode(path, kPathChars);
  char separator = '?';
  for (const auto& [name, value] : query) {
    target += separator;
    target += urls::encode(name, urls::unreserved_chars);
    target += '=';
    target += urls::encode(value, urls::unreserved_chars);
    separator = '&';
  }
  return target;
}

std::string HttpClient::url(std::string_view path, const QueryParams& query) const {
  return origin_ + target(path, query);
}

asio::awaitable<std::unique_ptr<HttpClient::Connection>> HttpClient::connect() {
  auto deadline = std::chrono::steady_clock::now() + timeouts_.connect;
  std::vector<tcp::endpoint> endpoints =
      co_await resolve(executor_, host_, service_, origin_, timeouts_.connect, deadline);

  auto connection = std::make_unique<Connection>(executor_);
  connection->stream.expires_at(deadline);
  auto [connect_error, endpoint] = co_await connection->stream.async_connect(endpoints, kNoThrow);
  if (connect_error == beast::error::timeout) throw connect_timeout(origin_, timeouts_.connect);
  if (connect_error)
    throw NoAnswer(fmt::format("Cannot connect to {}: {}", origin_, connect_error.message()),
                   connect_error.message());
  co_return connection;
}

asio::awaitable<HttpClient::Outcome> HttpClient::send(const std::string& target, BodyReader* reader) {
  std::string url = origin_ + target;
  Outcome outcome;
  // The connection is this request's until the answer is read out; it goes
  // back to idle_ only when the server keeps it, and is closed on every other
  // path.
  std::unique_ptr<Connection> connection = std::move(idle_);
  std::optional<BodySink> sink;
  bool keep_alive = false;
  try {
    if (!connection || !connection->still_usable()) connection = co_await connect();
    bhttp::request<bhttp::empty_body> request{bhttp::verb::get, target, 11};
    request.set(bhttp::field::host, host_header_);
    request.set(bhttp::field::user_agent, kUserAgent);
    request.set(bhttp::field::accept, "*/*");
    request.set(bhttp::field::accept_encoding, "gzip");
    for (const auto& [name, value] : headers_) request.set(name, value);
    connection->stream.expires_after(timeouts_.write);
    auto [write_error, written] = co_await bhttp::async_write(connection->stream, request, kNoThrow);
    if (write_error) fail(write_error, "sending the request to", url);

    AnswerParser parser;
    parser.body_limit(boost::none);
    while (!parser.is_header_done()) co_await connection->read_some(parser, timeouts_.read, url);
    auto& message = parser.get();
    std::string_view reason = message.reason();
    if (reason.empty()) reason = bhttp::obsolete_reason(message.result());
    outcome.answer = ClientResponse{message.result_int(), std::string(reason), url,
                                    std::string(message[bhttp::field::content_type]), {}};
    bool success = outcome.answer->status >= 200 && outcome.answer->status <= 299;
    sink.emplace(success ? reader : nullptr, decoder_for(message[bhttp::field::content_encoding], url),
                 url, executor_, reader_work_);
    keep_alive = message.keep_alive();
    co_await connection->read_body(parser, *sink, timeouts_.read, url);
  } catch (...) {
    outcome.failure = std::current_exception();
  }
  if (connection) connection->stream.expires_never();
  // On a path that gives up, the reader's pieces still on their way are
  // waited for (they refer to it), and what the reader met first wins over a
  // later failure to read. The connection is then closed: the answer was not
  // read out.
  if (sink && (outcome.failure || sink->reader_failed())) {
    if (std::exception_ptr reader_failure = co_await sink->settle()) {
      outcome.failure = reader_failure;
      co_return outcome;
    }
  }
  if (outcome.failure) {
    outcome.answer.reset();
    co_return outcome;
  }
  if (keep_alive) idle_ = std::move(connection);
  outcome.answer->body = sink->take_body();
  outcome.failure = co_await sink->finish_reader();
  co_return outcome;
}

asio::awaitable<ClientResponse> HttpClient::get(std::string path, QueryParams query,
                                                BodyReader* reader) {
  if (closed_) throw std::logic_error("request on a closed HTTP client");
  if (busy_) throw std::logic_error("a second request on an HTTP client while one is under way");
  busy_ = true;
  struct Done {
    bool& busy;
    ~Done() { busy = false; }
  } done{busy_};

  std::string request_target = target(path, query);
  Outcome outcome = co_await send(request_target, reader);
  if (outcome.answer) {
    client_log()->info("HTTP Request: GET {} \"HTTP/1.1 {} {}\"", outcome.answer->url,
                       outcome.answer->status, outcome.answer->reason);
  } else {
    client_log()->info("HTTP Request: GET {} failed: {}", origin_ + request_target,
                       text_of(outcome.failure));
  }
  if (outcome.failure) std::rethrow_exception(outcome.failure);
  co_return std::move(*outcome.answer);
}

asio::awaitable<void> HttpClient::close() {
  closed_ = true;
  idle_.reset();
  co_return;
}

}  // namespace trovella::http
