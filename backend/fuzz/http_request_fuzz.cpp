// Whole HTTP requests through the backend's server, in-process over a real
// loopback connection: the input is written to a fresh connection as it
// stands (every "$PORT" in it replaced by the server's port, so that Host
// and Origin lines can name the server), the sending side is closed, and
// every answer is read until the server closes.
//
// The route table is the backend's own, with its web UI (a small page), and
// its settings point at sample servers in the same process. The routes that
// would act outside the process on what the request names (copy or scan
// files at its paths, connect to its addresses, or save settings that point
// the other routes elsewhere) are replaced by stand-ins that read the request
// as the real route does and then answer {} without acting.
//
// Checks: every answer parses as HTTP; none is a 500; every JSON answer is
// valid UTF-8 of its documented shape (see check_response).
#include "fuzz/answer_checks.hpp"

#include "config/app_config.hpp"
#include "main/routes.hpp"
#include "routers/connection_tests.hpp"
#include "routers/storage.hpp"
#include "sample_servers/sample_servers.hpp"
#include "services/queue_items.hpp"
#include "testing/sample_backend.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/parser.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::fuzz {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
using http::RequestContext;
using http::Response;
using http::Status;
using http::Verb;

template <class Body>
Response read_body(RequestContext& context) {
  context.body<Body>();
  return http::json_response(Status::ok, boost::json::object{});
}

template <class Query>
Response read_query(RequestContext& context) {
  context.query<Query>();
  return http::json_response(Status::ok, boost::json::object{});
}

struct StandIn {
  Verb method;
  std::string_view pattern;
  http::PoolHandler handler;
};

const StandIn kStandIns[] = {
    {Verb::post, "/api/settings", &read_body<config::AppConfig>},
    {Verb::post, "/api/settings/test/radarr", &read_body<routers::RadarrTestRequest>},
    {Verb::post, "/api/settings/test/sonarr", &read_body<routers::SonarrTestRequest>},
    {Verb::post, "/api/settings/test/plex", &read_body<routers::PlexTestRequest>},
    {Verb::post, "/api/queue/start", &read_body<services::QueueStartRequest>},
    {Verb::get, "/api/storage/scan", &read_query<routers::PathQuery>},
    {Verb::get, "/api/storage/library", &read_query<routers::PathQuery>},
};

const state::EmbeddedFile kUi[] = {
    {"assets/app-1.js", "console.log(1)", 1700000000, "\"js1\""},
    {"index.html", "<!doctype html><div id=\"root\"></div>", 1700000000, "\"page\""},
};

std::vector<http::Route> fuzz_routes() {
  std::vector<http::Route> routes = main::backend_routes(true);
  std::size_t replaced = 0;
  for (http::Route& route : routes) {
    for (const StandIn& stand_in : kStandIns) {
      if (route.pattern == stand_in.pattern && route.methods == std::vector<Verb>{stand_in.method}) {
        route.handler = stand_in.handler;
        ++replaced;
      }
    }
  }
  require(replaced == std::size(kStandIns), "a stand-in's route is gone from the route table");
  return routes;
}

struct Backend {
  Backend() { backend.app().config_store.save_config(testing::settings_for(servers)); }
  sample::SampleServers servers;
  testing::TestBackend backend{fuzz_routes(), kUi};
};

std::string with_port(std::string_view input, std::uint16_t port) {
  std::string text;
  const std::string number = std::to_string(port);
  for (;;) {
    auto at = input.find("$PORT");
    text.append(input.substr(0, at));
    if (at == std::string_view::npos) return text;
    text += number;
    input.remove_prefix(at + 5);
  }
}

// Everything the server sends for `bytes` until it closes the connection.
std::string exchange(std::uint16_t port, std::string_view bytes) {
  asio::io_context io;
  asio::ip::tcp::socket socket(io);
  socket.connect({asio::ip::make_address_v4("127.0.0.1"), port});
  boost::system::error_code ec;
  asio::write(socket, asio::buffer(bytes), ec);
  socket.shutdown(asio::ip::tcp::socket::shutdown_send, ec);
  std::string received;
  char chunk[65536];
  for (;;) {
    std::size_t n = socket.read_some(asio::buffer(chunk), ec);
    if (ec) break;
    received.append(chunk, n);
  }
  return received;
}

// The methods of the requests in `bytes`, as far as they parse: a HEAD
// request's answer has no body.
std::vector<Verb> request_methods(std::string_view bytes) {
  std::vector<Verb> methods;
  boost::beast::flat_buffer buffer;
  buffer.commit(asio::buffer_copy(buffer.prepare(bytes.size()), asio::buffer(bytes)));
  for (;;) {
    bhttp::request_parser<bhttp::string_body> parser;
    parser.body_limit(64 * 1024 * 1024);
    boost::system::error_code ec;
    while (!parser.is_done() && !ec && buffer.size() > 0)
      buffer.consume(parser.put(buffer.data(), ec));
    if (ec || !parser.is_done()) return methods;
    methods.push_back(parser.get().method());
  }
}

}  // namespace
}  // namespace trovella::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella;
  using namespace trovella::fuzz;
  static Backend backend;
  std::string request =
      with_port(std::string_view(reinterpret_cast<const char*>(data), size), backend.backend.port());
  std::string received = exchange(backend.backend.port(), request);
  std::vector<Verb> methods = request_methods(request);

  boost::beast::flat_buffer buffer;
  buffer.commit(asio::buffer_copy(buffer.prepare(received.size()), asio::buffer(received)));
  for (std::size_t i = 0; buffer.size() > 0; ++i) {
    bhttp::response_parser<bhttp::string_body> parser;
    parser.body_limit(1u << 30);
    if (i < methods.size() && methods[i] == Verb::head) parser.skip(true);
    boost::system::error_code ec;
    while (!parser.is_done() && !ec && buffer.size() > 0)
      buffer.consume(parser.put(buffer.data(), ec));
    if (!parser.is_done() && !ec) parser.put_eof(ec);
    require(!ec && parser.is_done(), "an answer is no HTTP", received);
    auto response = parser.release();
    require(response.result() != Status::internal_server_error, "the server failed", received);
    if (i < methods.size() && methods[i] == Verb::head) continue;
    check_response(response, response.body());
  }
  return 0;
}
