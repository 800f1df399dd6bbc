// The outgoing HTTP client: one keep-alive connection to one server, used
// from the event loop with coroutines, one request at a time. The connection
// is opened by the first request and carries the next ones while the server
// keeps it; one the server has closed or ends is replaced by a new one.
// Every request is a GET joined to the base address; the default headers go
// with each. Connecting, each read and each write have time-outs of their
// own; there is no retry, and a redirect is an answer like any other. Answers
// compressed with gzip are inflated. Each request writes one INFO line to the
// log "http_client" naming the method, the address and the status (headers,
// which carry the keys, are never logged).
//
// Not thread-safe: a client is used from the thread that runs its executor.
#ifndef TROVELLA_HTTP_HTTP_CLIENT_HPP
#define TROVELLA_HTTP_HTTP_CLIENT_HPP

#include "http/body_reader.hpp"
#include "http/client_response.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trovella::http {

struct ClientTimeouts {
  std::chrono::milliseconds connect;
  std::chrono::milliseconds read;   // for each read, not for the whole answer
  std::chrono::milliseconds write;  // for each write

  static constexpr ClientTimeouts all(std::chrono::milliseconds each) {
    return {each, each, each};
  }
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;
// Query parameters in the order they are sent; names and values are
// percent-encoded on the way.
using QueryParams = std::vector<std::pair<std::string, std::string>>;

class HttpClient {
 public:
  // `base_address` is an absolute http address; a path in it is kept, with a
  // "/" appended when it does not end in one. Throws InvalidAddress when it
  // is not a valid http address (this includes a port above 65535 and a
  // dotted host that is not a valid IPv4 address). Nothing is sent yet.
  HttpClient(boost::asio::any_io_executor executor, std::string_view base_address,
             HeaderList default_headers, ClientTimeouts timeouts);
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;
  ~HttpClient();

  // The address `path` (its leading "/" removed) and `query` give under the
  // base address.
  std::string url(std::string_view path, const QueryParams& query = {}) const;

  // "host:port" as the address gives them.
  const std::string& authority() const { return host_header_; }

  // Sends a GET and reads the whole answer, whatever its status. With a
  // `reader`, the body of an answer from 200 to 299 goes to it as it arrives
  // and the response's body stays empty; a failure of the reader stops the
  // reading and comes out of get as it is (after the log line). Throws
  // ClientError. REQUIRES: no other request of this client is under way.
  boost::asio::awaitable<ClientResponse> get(std::string path, QueryParams query = {},
                                             BodyReader* reader = nullptr);

  // Readers given to get() run on a strand of `work` from then on, while the
  // client's own thread reads and inflates the answer: two cores share the
  // work of a large answer.
  void read_answers_on(boost::asio::any_io_executor work) { reader_work_ = std::move(work); }

  // Closes the connection; called once, after the last request.
  boost::asio::awaitable<void> close();

 private:
  struct Connection;
  // How a request ended: with its answer, which the reader may still have
  // refused (`failure` is then the reader's), or without one, on the
  // client's failure.
  struct Outcome {
    std::optional<ClientResponse> answer;
    std::exception_ptr failure;  // what get() throws
  };
  // The request's path and query below the base path, encoded.
  std::string target(std::string_view path, const QueryParams& query) const;
  boost::asio::awaitable<std::unique_ptr<Connection>> connect();
  // Sends the request and reads its answer; never throws.
  boost::asio::awaitable<Outcome> send(const std::string& target, BodyReader* reader);

  boost::asio::any_io_executor executor_;
  std::optional<boost::asio::any_io_executor> reader_work_;
  std::string origin_;     // "http://host:port", for addresses in logs and failures
  std::string host_;       // what the resolver looks up
  std::string service_;    // the port
  std::string host_header_;
  std::string base_path_;  // ends in "/"
  HeaderList headers_;
  ClientTimeouts timeouts_;
  std::unique_ptr<Connection> idle_;  // kept from the last answer; none before the first
  bool busy_ = false;                 // a request is under way
  bool closed_ = false;
};

}  // namespace trovella::http

#endif
