#include "sample_servers/sample_server.hpp"

#include "sample_servers/gzip_member.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/url/parse.hpp>

#include <algorithm>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace trovella::sample {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;

namespace {

constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

ReceivedRequest received(const bhttp::request<bhttp::string_body>& request) {
  ReceivedRequest result;
  result.method = request.method_string();
  result.target = request.target();
  // Stays in use when the target does not parse; otherwise the decoded path replaces it.
  // "/a%20b?x=1" gives the path "/a b" and x = 1, while target keeps the raw text. Of a repeated
  // key, the last value stays.
  result.path = result.target.substr(0, result.target.find('?'));
  if (auto target = boost::urls::parse_origin_form(result.target)) {
    result.path = target->path();
    for (auto param : target->params()) result.query[param.key] = param.value;
  }
  for (const auto& field : request)
    result.headers.emplace_back(field.name_string(), field.value());
  return result;
}

}  // namespace

const std::string& Body::gzipped() const {
  // call_once compresses on the first call only; if that throws, the next call tries again.
  std::call_once(shared_->compress, [this] { shared_->gzipped = gzip_member(shared_->text); });
  return shared_->gzipped;
}

std::string ReceivedRequest::header(std::string_view name) const {
  for (const auto& [key, value] : headers)
    if (beast::iequals(key, name)) return value;
  return "";
}

std::string ReceivedRequest::param(const std::string& name) const {
  auto found = query.find(name);
  return found == query.end() ? "" : found->second;
}

class SampleServer::Impl {
 public:
  // Listens before the constructor returns, so a client can connect at once; if bind fails, the
  // constructor throws. Port 0 lets the system choose, hence reading the port back.
  Impl(Handler handler, std::uint16_t port) : handler_(std::move(handler)), acceptor_(loop_) {
    tcp::endpoint endpoint(asio::ip::make_address_v4("127.0.0.1"), port);
    acceptor_.open(endpoint.protocol());
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(endpoint);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
    // Queued before run(), which would return at once if the loop had no work.
    asio::co_spawn(loop_, accept(), asio::detached);
    thread_ = std::thread([this] { loop_.run(); });
  }

  // The thread must be joined before the members it uses go. stop() does not wait for open
  // sessions, but join() waits for a handler that is running.
  ~Impl() {
    loop_.stop();
    thread_.join();
  }

  std::uint16_t port() const { return port_; }

  void set_fault(std::string key, Fault fault) {
    std::lock_guard lock(mutex_);
    faults_[std::move(key)] = std::move(fault);
  }
  void clear_faults() {
    std::lock_guard lock(mutex_);
    faults_.clear();
  }
  void set_gzip(bool enabled) {
    std::lock_guard lock(mutex_);
    gzip_ = enabled;
  }
  std::vector<ReceivedRequest> requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }
  std::size_t count(std::string_view path) const {
    std::lock_guard lock(mutex_);
    return static_cast<std::size_t>(std::count_if(
        requests_.begin(), requests_.end(), [&](const ReceivedRequest& request) { return request.path == path; }));
  }
  void clear_requests() {
    std::lock_guard lock(mutex_);
    requests_.clear();
  }

 private:
  asio::awaitable<void> accept() {
    for (;;) {
      auto [ec, socket] = co_await acceptor_.async_accept(kNoThrow);
      if (ec == asio::error::operation_aborted || !acceptor_.is_open()) co_return;
      if (!ec) asio::co_spawn(loop_, session(std::move(socket)), asio::detached);
    }
  }

  asio::awaitable<void> session(tcp::socket socket) {
    beast::tcp_stream stream(std::move(socket));
    // Outside the loop because a read may already take in the start of the next request on the
    // same connection.
    beast::flat_buffer buffer;
    for (;;) {
      bhttp::request<bhttp::string_body> request;
      auto [read_error, read] = co_await bhttp::async_read(stream, buffer, request, kNoThrow);
      if (read_error) co_return;

      ReceivedRequest record = received(request);
      std::optional<Fault> fault;
      std::size_t index;
      bool gzip_enabled;
      {
        std::lock_guard lock(mutex_);
        index = requests_.size();
        requests_.push_back(record);
        // The full target with its query goes before the bare path, so one query can have a fault
        // of its own. The fault is copied, so clearing it during the delay changes nothing for
        // this request.
        auto found = faults_.find(record.target);
        if (found == faults_.end()) found = faults_.find(record.path);
        if (found != faults_.end()) fault = found->second;
        gzip_enabled = gzip_;
      }
      if (fault && fault->delay.count() > 0) {
        asio::steady_timer delay(loop_, fault->delay);
        co_await delay.async_wait(kNoThrow);
      }
      if (fault && fault->drop_connection) co_return;

      // Runs even when the fault replaces status and body. It blocks the one loop thread, so a
      // slow handler holds up all connections, unlike the delay above.
      Answer answer = answer_for(record);
      if (fault) {
        if (fault->status) answer.status = *fault->status;
        if (fault->body) answer.body = *fault->body;
        answer.headers.insert(answer.headers.end(), fault->headers.begin(), fault->headers.end());
        // Comes after the body's replacement, so that this can be cut too: 10 bytes become 5 and a
        // \x01. Content-Length is set later from the result, so only the content is broken, not
        // the HTTP framing.
        if (fault->malformed_body) answer.body = answer.body.text().substr(0, answer.body.text().size() / 2) + "\x01";
      }

      // The body goes out from where the answer keeps it.
      bhttp::response<bhttp::span_body<const char>> response{static_cast<bhttp::status>(answer.status),
                                                             request.version()};
      if (!answer.content_type.empty()) response.set(bhttp::field::content_type, answer.content_type);
      // set replaces an earlier field of the same name, so a fault's headers, being last, win over
      // the answer's.
      for (const auto& [name, value] : answer.headers) response.set(name, value);
      bool compress = gzip_enabled && !answer.body.text().empty() &&
                      record.header("Accept-Encoding").find("gzip") != std::string::npos;
      const std::string& body = compress ? answer.body.gzipped() : answer.body.text();
      if (compress) {
        response.set(bhttp::field::content_encoding, "gzip");
        response.set(bhttp::field::vary, "Accept-Encoding");
        std::lock_guard lock(mutex_);
        requests_[index].answered_with_gzip = true;
      }
      response.body() = {body.data(), body.size()};
      response.keep_alive(request.keep_alive());
      response.prepare_payload();
      auto [write_error, written] = co_await bhttp::async_write(stream, response, kNoThrow);
      if (write_error || !response.keep_alive()) co_return;
    }
  }

  Answer answer_for(const ReceivedRequest& record) {
    // Without this the exception would end the session and the client would get no answer.
    try {
      return handler_(record);
    } catch (const std::exception& e) {
      return {500, "text/plain; charset=utf-8", std::string("sample server failed: ") + e.what(), {}};
    }
  }

  Handler handler_;
  asio::io_context loop_{1};
  tcp::acceptor acceptor_;
  std::uint16_t port_ = 0;
  std::thread thread_;

  // It is mutable so that the const readers can lock it.
  mutable std::mutex mutex_;
  std::map<std::string, Fault> faults_;
  std::vector<ReceivedRequest> requests_;
  bool gzip_ = true;
};

SampleServer::SampleServer(Handler handler, std::uint16_t port)
    : impl_(std::make_unique<Impl>(std::move(handler), port)) {}

// Defined here because unique_ptr needs the complete Impl to destroy it.
SampleServer::~SampleServer() = default;

std::uint16_t SampleServer::port() const { return impl_->port(); }

std::string SampleServer::address() const { return "http://127.0.0.1:" + std::to_string(port()); }

void SampleServer::set_fault(std::string key, Fault fault) { impl_->set_fault(std::move(key), std::move(fault)); }

void SampleServer::clear_faults() { impl_->clear_faults(); }

void SampleServer::set_gzip(bool enabled) { impl_->set_gzip(enabled); }

std::vector<ReceivedRequest> SampleServer::requests() const { return impl_->requests(); }

std::size_t SampleServer::count(std::string_view path) const { return impl_->count(path); }

void SampleServer::clear_requests() { impl_->clear_requests(); }

}  // namespace trovella::sample
