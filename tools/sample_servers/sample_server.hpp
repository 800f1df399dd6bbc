// A small HTTP/1.1 server on 127.0.0.1 for tests and the demo, on its own
// thread: it answers through a handler, records every request it receives,
// compresses answers with gzip when the client accepts it, and takes faults
// injected per path (another status or body, a delay, a malformed body, a
// dropped connection). All members may be called from any thread.
#ifndef TROVELLA_TOOLS_SAMPLE_SERVER_HPP
#define TROVELLA_TOOLS_SAMPLE_SERVER_HPP

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace trovella::sample {

using Headers = std::vector<std::pair<std::string, std::string>>;

struct ReceivedRequest {
  std::string method;
  std::string target;  // as sent, percent-encoded
  std::string path;    // decoded, without the query
  std::map<std::string, std::string> query;  // decoded
  Headers headers;
  bool answered_with_gzip = false;

  // The value of a header (name compared without case); "" when absent.
  std::string header(std::string_view name) const;
  // The value of a query parameter; "" when absent.
  std::string param(const std::string& name) const;
};

// An answer's body, shared and never changed: an answer a handler keeps
// goes out again without a copy, and is compressed only once.
class Body {
 public:
  Body(std::string text = {}) : shared_(std::make_shared<Shared>(std::move(text))) {}
  Body(const char* text) : Body(std::string(text)) {}

  const std::string& text() const { return shared_->text; }
  // The text compressed with gzip, made on first use.
  const std::string& gzipped() const;

 private:
  struct Shared {
    explicit Shared(std::string text) : text(std::move(text)) {}
    std::string text;
    std::once_flag compress;
    std::string gzipped;
  };
  std::shared_ptr<Shared> shared_;
};

struct Answer {
  unsigned status = 200;
  std::string content_type = "application/json; charset=utf-8";
  Body body;
  Headers headers;
};

struct Fault {
  std::optional<unsigned> status;    // answered instead of the handler's status
  std::optional<std::string> body;   // answered instead of the handler's body
  Headers headers;                   // added to the answer, such as Location
  std::chrono::milliseconds delay{0};  // before answering (or dropping)
  bool malformed_body = false;       // the body cut in half
  bool drop_connection = false;      // closed without an answer
};

class SampleServer {
 public:
  // Called on the server's own thread only, one request at a time.
  using Handler = std::function<Answer(const ReceivedRequest&)>;

  // Listens on 127.0.0.1:`port` (0 picks a free port) and starts serving.
  // Throws boost::system::system_error when the port cannot be bound.
  explicit SampleServer(Handler handler, std::uint16_t port = 0);
  SampleServer(const SampleServer&) = delete;
  SampleServer& operator=(const SampleServer&) = delete;
  // Stops serving; connections still open are closed, delays cut short.
  ~SampleServer();

  std::uint16_t port() const;
  std::string address() const;  // "http://127.0.0.1:PORT"

  // `key` is a request path ("/api/v3/movie") or a whole target as sent
  // ("/library/sections/2/all?type=4&viewCount%3E%3E=0"); a target match wins.
  void set_fault(std::string key, Fault fault);
  void clear_faults();
  // Whether answers are compressed for clients that accept gzip (the default).
  void set_gzip(bool enabled);

  std::vector<ReceivedRequest> requests() const;
  // How many requests had this path.
  std::size_t count(std::string_view path) const;
  void clear_requests();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace trovella::sample

#endif
