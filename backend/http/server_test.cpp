/*
 * Drives a real server over loopback TCP and checks what comes back, byte for byte where framing
 * matters. Small handlers are mounted by test_routes() in a TestBackend; each test connects to its
 * port with an HttpTestClient, sends a well-formed or deliberately odd request, and compares
 * status, headers, body and sometimes the captured log. Handlers and tests share a few
 * namespace-level variables: the thread ids a handler saw, and a pointer to a promise that one
 * streaming test must set before its request. The last test builds its own backend, since it needs
 * a short head time-out.
 */
#include "http/server.hpp"

#include "http/response_stream.hpp"
#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/write.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#ifndef _WIN32
#include "testing/other_user.hpp"

#include <unistd.h>
#endif

#include <array>
#include <future>
#include <thread>
#include <vector>

namespace trovella::http {
namespace {

namespace asio = boost::asio;
namespace bhttp = boost::beast::http;
namespace json = boost::json;
using testing::HttpTestClient;
using testing::TestBackend;

// Serves as request body, as path parameters and as answer, so one type exercises reading and
// writing alike. A request without "name" is a validation failure, while a missing "count" keeps
// its 0.
struct Thing {
  std::string name;
  std::int64_t count = 0;
  static constexpr std::array<std::string_view, 1> required_members{"name"};
};
// The order of this list is the order of the members in the JSON answers, which the tests compare
// as text: swapping name and count here would break them.
BOOST_DESCRIBE_STRUCT(Thing, (), (name, count))

struct Counting {
  // Nothing is required here, so a request with no query at all is valid: GET /things/a answers a
  // count of 0, on which several tests rely.
  std::int64_t count = 0;
};
BOOST_DESCRIBE_STRUCT(Counting, (), (count))

std::thread::id loop_thread, pool_thread;
// Must point to a live promise before /stream/held is requested, because stream_until_closed
// dereferences it unchecked. A promise takes one set_value, so each such request needs a fresh
// one.
std::promise<void>* noticed_close = nullptr;

// A coroutine, hence a loop route. It notes its thread so that a test can compare it with the one
// pool_thing ran on.
asio::awaitable<Response> echo_thing(RequestContext& context) {
  loop_thread = std::this_thread::get_id();
  co_return json_response(Status::ok, context.body<Thing>());
}

// A plain function, hence a pool route. The name comes from the path and the count from the query,
// so an answer shows that both were decoded: /things/lamp?count=%2012 gives "lamp" and 12.
Response pool_thing(RequestContext& context) {
  pool_thread = std::this_thread::get_id();
  Thing thing{context.path<Thing>().name, context.query<Counting>().count};
  return json_response(Status::ok, thing);
}

// The co_return after the throw is never reached, but it is what makes the function a coroutine:
// the exception then comes out when the server awaits it, as with a real loop route, and not from
// the call itself.
asio::awaitable<Response> refuse(RequestContext&) {
  throw HttpError(Status::bad_gateway, "Radarr unavailable: refused");
  co_return Response{};
}

// Throws something other than an HttpError, so the client must get the fixed 500 text and the
// description must go to the log. The unreachable co_return has the same purpose as in refuse.
asio::awaitable<Response> fail(RequestContext&) {
  throw std::runtime_error("broken on purpose");
  co_return Response{};
}

// Reading the body first matters because a bad one throws: before start() the server can still
// answer 422, afterwards the status line is already on its way.
asio::awaitable<void> stream_pieces(RequestContext& context, ResponseStream& stream) {
  context.body<Thing>();  // validated before anything is sent
  co_await stream.start(Status::ok, "text/event-stream; charset=utf-8");
  co_await stream.send("data: 1\n\n");
  co_await stream.send("data: \xc3\xa9\n\n");
  co_await stream.finish();
}

// Stays suspended in closed() until the client leaves, then checks that a further send reports
// failure by returning false instead of throwing. The promise is fulfilled last, so the waiting
// test knows the checks before it have run.
asio::awaitable<void> stream_until_closed(RequestContext&, ResponseStream& stream) {
  co_await stream.start(Status::ok, "text/plain");
  co_await stream.send("hello\n");
  co_await stream.closed();
  EXPECT_TRUE(stream.client_gone());
  EXPECT_FALSE(co_await stream.send("more\n"));
  noticed_close->set_value();
}

// Fails when the 200 and a first piece are already sent, so no error status can be given any more
// and closing the connection is the one signal left.
asio::awaitable<void> stream_then_fail(RequestContext&, ResponseStream& stream) {
  co_await stream.start(Status::ok, "text/plain");
  co_await stream.send("partial\n");
  throw std::runtime_error("broken mid-stream");
}

// The tests count on what is absent too: /thing takes POST alone, so PUT and HEAD on it give 405,
// and /nowhere matches nothing and gives 404.
std::vector<Route> test_routes() {
  return {
      {{Verb::post}, "/thing", &echo_thing},
      {{Verb::get}, "/things/{name}", &pool_thing},
      {{Verb::get}, "/refuse", &refuse},
      {{Verb::get}, "/fail", &fail},
      {{Verb::post}, "/stream", &stream_pieces},
      {{Verb::get}, "/stream/held", &stream_until_closed},
      {{Verb::get}, "/stream/fail", &stream_then_fail},
  };
}

// GoogleTest builds a new fixture for each test, so each has its own server. The backend must stay
// declared before the port, since members are initialised in order of declaration and the port is
// asked of the backend.
class ServerTest : public ::testing::Test {
 protected:
  TestBackend backend{test_routes()};
  std::uint16_t port = backend.port();
};

TEST_F(ServerTest, AnswersAreCompactJsonInRecordOrder) {
  HttpTestClient client(port);
  // Sends count as a string, the members in the other order and an unknown "x": the answer must
  // hold the number 3, put name first and drop x.
  auto response = client.post("/thing", R"({"count": "3", "name": "Amélie", "x": 1})");
  EXPECT_EQ(response.result(), Status::ok);
  EXPECT_EQ(response[bhttp::field::content_type], "application/json");
  EXPECT_EQ(response.body(), "{\"name\":\"Am\xc3\xa9lie\",\"count\":3}");

  // Same connection: keep-alive.
  response = client.get("/things/lamp?count=%2012");
  EXPECT_EQ(response.body(), R"({"name":"lamp","count":12})");
  // Both handlers stored their thread id before their answers were sent, and both answers have
  // been read by now, so the ids are set when they are compared.
  EXPECT_NE(pool_thread, loop_thread) << "pool routes run off the event loop";
}

TEST_F(ServerTest, RefusalsAndFailures) {
  struct Case {
    Verb method;
    std::string target;
    std::string body;
    unsigned status;
    std::string answer;
    std::string content_type;
  };
  const Case cases[] = {
      {Verb::get, "/nowhere", "", 404, R"({"detail":"Not Found"})", "application/json"},
      {Verb::put, "/thing", "", 405, R"({"detail":"Method Not Allowed"})", "application/json"},
      {Verb::get, "/refuse", "", 502, R"({"detail":"Radarr unavailable: refused"})", "application/json"},
      {Verb::get, "/fail?token=s3cret", "", 500, "Internal Server Error", "text/plain; charset=utf-8"},
      {Verb::get, "/things/x?count=abc", "", 422,
       R"({"detail":[{"type":"int_parsing","loc":["query","count"],"msg":"Input should be a valid integer, unable to parse string as an integer","input":"abc"}]})",
       "application/json"},
  };
  // Installed before the first request so that whatever the cases log is captured; the check after
  // the loop then shows that four of the five logged nothing.
  testing::LogCapture log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Request request{c.method, c.target, 11};
    auto response = HttpTestClient(port).send(request);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response.body(), c.answer);
    EXPECT_EQ(response[bhttp::field::content_type], c.content_type);
  }
  EXPECT_EQ(HttpTestClient(port).send(Request{Verb::put, "/thing", 11})[bhttp::field::allow], "POST");
  // The unhandled failure alone reaches the log, with its method and path
  // but not the query, which may carry what the log must not keep.
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(lines[0].ends_with(
      "[ERROR] main: Exception in request GET /fail: std::runtime_error: broken on purpose"))
      << lines[0];
}

// A body after the answer to a HEAD would be read as the next answer on
// the connection: refusals of a HEAD send their header only.
TEST_F(ServerTest, AnswersToHeadCarryNoBody) {
  const std::string host = "Host: 127.0.0.1:" + std::to_string(port) + "\r\n";
  // All four requests go out on one connection, and the last asks for it to be closed, which ends
  // the exchange. A stray body after one of the first three answers would show up in the received
  // text.
  std::string received = HttpTestClient(port).exchange_raw(
      "HEAD /nowhere HTTP/1.1\r\n" + host + "\r\n" +          // 404
      "HEAD /thing HTTP/1.1\r\n" + host + "\r\n" +            // 405
      "HEAD /things/%ZZ HTTP/1.1\r\n" + host + "\r\n" +       // 400
      "GET /things/a HTTP/1.1\r\n" + host + "Connection: close\r\n\r\n");
  std::vector<std::string> heads;
  // "HTTP/1.1 " is nine characters long, so the three after it are the status code, and advancing
  // by nine moves the search past the match just found.
  for (std::size_t at = 0; (at = received.find("HTTP/1.1 ", at)) != std::string::npos; at += 9)
    heads.push_back(received.substr(at + 9, 3));
  EXPECT_EQ(heads, (std::vector<std::string>{"404", "405", "400", "200"})) << received;
  EXPECT_EQ(received.find("detail"), std::string::npos) << received;
  EXPECT_TRUE(received.ends_with(R"({"name":"a","count":0})")) << received;
}

// The position in a json_invalid error counts characters, not bytes: in {"näme": x} the x is at
// byte 10, since ä takes two, but 9 is expected. An empty detail marks a body that must be
// accepted, here one whose media type ends in +json and carries a charset.
TEST_F(ServerTest, BodyValidation) {
  struct Case {
    std::string body;
    std::string content_type;
    std::string detail;
  };
  const Case cases[] = {
      {R"({"count": 1})", "application/json",
       R"([{"type":"missing","loc":["body","name"],"msg":"Field required","input":{"count":1}}])"},
      {R"({"name": "a", "count": })", "application/json",
       R"([{"type":"json_invalid","loc":["body",23],"msg":"JSON decode error","input":{},"ctx":{"error":)"},
      {"{\"n\xc3\xa4me\": x}", "application/json",
       R"([{"type":"json_invalid","loc":["body",9],)"},
      {R"({} x)", "application/json", R"([{"type":"json_invalid","loc":["body",3],)"},
      {"", "application/json", R"([{"type":"missing","loc":["body"],"msg":"Field required","input":null}])"},
      {R"({"name": "a"})", "text/plain",
       R"([{"type":"model_attributes_type","loc":["body"],"msg":"Input should be a valid dictionary or object to extract fields from","input":"{\"name\": \"a\"}"}])"},
      {R"({"name": "a"})", "application/vnd.thing+json; charset=utf-8", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body + " as " + c.content_type);
    auto response = HttpTestClient(port).post("/thing", c.body, {{"Content-Type", c.content_type}});
    if (c.detail.empty()) {
      EXPECT_EQ(response.result_int(), 200);
      continue;
    }
    EXPECT_EQ(response.result_int(), 422);
    std::string expected = R"({"detail":)" + c.detail;
    // Compares the beginning alone, so a case may stop short of the parser's own error text, as
    // those with json_invalid do.
    EXPECT_EQ(response.body().substr(0, expected.size()), expected);
  }
}

TEST_F(ServerTest, HostAndOriginAreChecked) {
  std::string own = "127.0.0.1:" + std::to_string(port);
  std::string local = "localhost:" + std::to_string(port);
  std::string v6 = "[::1]:" + std::to_string(port);
  struct Case {
    std::string host;
    std::string origin;
    unsigned status;
    std::string body;
  };
  const Case cases[] = {
      {own, "", 200, ""},
      {local, "", 200, ""},
      {v6, "", 200, ""},
      {"evil.example:" + std::to_string(port), "", 400, R"({"detail":"Invalid host header"})"},
      {"127.0.0.1:1", "", 400, R"({"detail":"Invalid host header"})"},
      {"127.0.0.1", "", 400, R"({"detail":"Invalid host header"})"},
      {own, "http://" + own, 200, ""},
      {own, "http://" + local, 200, ""},
      {own, "http://localhost:5173", 200, ""},
      {own, "http://evil.example", 403, R"({"detail":"Origin not allowed"})"},
      {own, "null", 403, R"({"detail":"Origin not allowed"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.host + " from " + c.origin);
    Request request{Verb::get, "/things/a", 11};
    request.set(bhttp::field::host, c.host);
    if (!c.origin.empty()) request.set(bhttp::field::origin, c.origin);
    auto response = HttpTestClient(port).send(request);
    EXPECT_EQ(response.result_int(), c.status);
    if (!c.body.empty()) {
      EXPECT_EQ(response.body(), c.body);
    }
    // The page's own origins are let through without CORS headers; the development origin on port
    // 5173 is the one case that gets its origin echoed and Vary set. Beast returns an empty string
    // for an absent field, so comparing with "" checks that the header is missing.
    bool cross_origin = c.origin == "http://localhost:5173";
    EXPECT_EQ(response[bhttp::field::access_control_allow_origin], cross_origin ? c.origin : "");
    EXPECT_EQ(response[bhttp::field::vary], cross_origin ? "Origin" : "");
  }

  // Skips the eight characters of "HTTP/1.x", so the check holds whichever version the answer
  // names.
  EXPECT_EQ(HttpTestClient(port).exchange_raw("GET /things/a HTTP/1.0\r\n\r\n").substr(8, 4), " 400")
      << "a request without Host is refused";
  // Two Host lines are refused even when both carry the right value, so the answer cannot depend
  // on which of them is looked at.
  for (const std::string& second : {own, std::string("evil.example")}) {
    std::string answer = HttpTestClient(port).exchange_raw(
        "GET /things/a HTTP/1.1\r\nHost: " + own + "\r\nHost: " + second + "\r\nConnection: close\r\n\r\n");
    EXPECT_TRUE(answer.starts_with("HTTP/1.1 400 ")) << "two Host lines, the second " << second;
    EXPECT_TRUE(answer.ends_with(R"({"detail":"Invalid host header"})")) << answer;
  }
}

// Whatever bytes a request carries, the answer is UTF-8, and the numbers it
// echoes are written as people write them.
TEST_F(ServerTest, EchoedInputsAreUtf8AndPlainNumbers) {
  // Stands for each byte that is not valid UTF-8. In %E9t%C3%A9 the lone E9 is followed by "t",
  // which cannot continue it, and is replaced, while C3 A9 is a proper é and stays.
  constexpr std::string_view kBad = "\xef\xbf\xbd";  // U+FFFD
  const std::string not_a_string = R"("type":"string_type","loc":["body","name"],"msg":"Input should be a valid string",)";
  struct Case {
    Verb method;
    std::string target;
    std::string body;
    std::string content_type;
    std::string answer;  // its beginning
  };
  const Case cases[] = {
      {Verb::get, "/things/%E9t%C3%A9?count=2", "", "",
       R"({"name":")" + std::string(kBad) + "t\xc3\xa9\",\"count\":2}"},
      {Verb::get, "/things/x?count=%FF1", "", "",
       R"({"detail":[{"type":"int_parsing","loc":["query","count"],"msg":"Input should be a valid integer, unable to parse string as an integer","input":")" +
           std::string(kBad) + R"(1"}]})"},
      {Verb::post, "/thing", "\xff{}", "text/plain",
       R"({"detail":[{"type":"model_attributes_type","loc":["body"],"msg":"Input should be a valid dictionary or object to extract fields from","input":")" +
           std::string(kBad) + R"({}"}]})"},
      {Verb::post, "/thing", R"({"name": 5.5, "count": 8989.5})", "application/json",
       R"({"detail":[{)" + not_a_string + R"("input":5.5},{"type":"int_from_float","loc":["body","count"],"msg":"Input should be a valid integer, got a number with a fractional part","input":8989.5}]})"},
      {Verb::post, "/thing", R"({"name": 3, "count": 1e400})", "application/json",
       R"({"detail":[{)" + not_a_string + R"("input":3},)"},
      {Verb::post, "/thing", R"({"name": 1E2})", "application/json",
       R"({"detail":[{)" + not_a_string + R"("input":100.0}]})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target + " " + c.body);
    Request request{c.method, c.target, 11};
    if (!c.content_type.empty()) request.set(bhttp::field::content_type, c.content_type);
    request.body() = c.body;
    auto response = HttpTestClient(port).send(request);
    // A prefix is enough: the case with 1e400, too large for a double, pins down the error for
    // name and leaves the one for count open.
    EXPECT_EQ(response.body().substr(0, c.answer.size()), c.answer);
    boost::system::error_code ec;
    json::parse(response.body(), ec);  // which checks UTF-8
    EXPECT_FALSE(ec) << response.body();
  }
}

// Acting as another user takes fork and setuid. On Windows every other test
// shows that the user's own programs are served.
#ifndef _WIN32
// Sends `request` to 127.0.0.1:`port` from a process running as `uid` and
// returns what comes back until the server closes the connection.
std::string exchange_as_user(uid_t uid, std::uint16_t port, const std::string& request) {
  // The lambda runs in the other process, so what it reads from the server must travel back
  // through `out`. A failed connection or an incomplete write sends nothing back, which looks the
  // same as a connection closed unread; the caller therefore checks the log as well.
  testing::OtherUserProcess other(uid, [&](int out, int) {
    int socket = testing::connect_to_loopback(port, 10);
    if (socket < 0 || ::write(socket, request.data(), request.size()) != static_cast<ssize_t>(request.size()))
      return;
    char buffer[4096];
    // Ends at 0, an orderly close, and at -1 alike, since closing a connection with unread data
    // can reach the client as a reset.
    for (ssize_t n; (n = ::read(socket, buffer, sizeof buffer)) > 0;)
      if (::write(out, buffer, static_cast<std::size_t>(n)) != n) return;
  });
  return other.read_until();
}

TEST_F(ServerTest, ProgramsOfOtherUsersAreRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root can act as another user";
  testing::LogCapture log;
  std::string request = "GET /things/secret HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n";
  // Linux names the owner at accept: the connection is closed unread.
  EXPECT_EQ(exchange_as_user(testing::kOtherUser, port, request), "");

  auto lines = log.lines();
  // Shows that the empty answer above came from a refusal by the server and not from a client that
  // failed to connect.
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[WARNING] http_server: "), std::string::npos) << lines[0];
  EXPECT_NE(lines[0].find("uid 65534"), std::string::npos) << lines[0];
  EXPECT_EQ(lines[0].find("secret"), std::string::npos) << "the request is not logged";

  // The user's own programs, also over a socket that speaks IPv6 and IPv4.
  EXPECT_EQ(HttpTestClient(port).get("/things/a").result_int(), 200);
  asio::io_context io;
  asio::ip::tcp::socket dual_stack(io, asio::ip::tcp::v6());
  dual_stack.connect({asio::ip::make_address_v6(asio::ip::v4_mapped, asio::ip::make_address_v4("127.0.0.1")), port});
  asio::write(dual_stack, asio::buffer(request));
  boost::beast::flat_buffer buffer;
  testing::Answer reply;
  bhttp::read(dual_stack, buffer, reply);
  EXPECT_EQ(reply.result_int(), 200);
}
#endif

// /thing has no OPTIONS route, so a 200 shows that the preflight is answered ahead of routing. A
// foreign origin gets 400 here, not the 403 of an ordinary request, and no header that would let a
// browser go on.
TEST_F(ServerTest, Preflight) {
  auto preflight = [&](std::string_view origin) {
    Request request{Verb::options, "/thing", 11};
    request.set(bhttp::field::origin, origin);
    request.set(bhttp::field::access_control_request_method, "POST");
    request.set(bhttp::field::access_control_request_headers, "content-type,x-custom");
    return HttpTestClient(port).send(request);
  };
  auto allowed = preflight("http://localhost:5173");
  EXPECT_EQ(allowed.result_int(), 200);
  EXPECT_EQ(allowed[bhttp::field::access_control_allow_origin], "http://localhost:5173");
  EXPECT_EQ(allowed[bhttp::field::access_control_allow_methods],
            "DELETE, GET, HEAD, OPTIONS, PATCH, POST, PUT");
  EXPECT_EQ(allowed[bhttp::field::access_control_allow_headers], "content-type,x-custom");
  EXPECT_EQ(allowed[bhttp::field::access_control_max_age], "600");
  EXPECT_EQ(allowed[bhttp::field::vary], "Origin");
  EXPECT_EQ(allowed[bhttp::field::access_control_allow_credentials], "");

  auto refused = preflight("http://evil.example");
  EXPECT_EQ(refused.result_int(), 400);
  EXPECT_EQ(refused[bhttp::field::access_control_allow_origin], "");
}

// Content-Length is the body's size in bytes, and Connection: close makes the server end the
// connection, so exchange_raw can read to the end without waiting for its limit.
std::string raw_post(std::string_view target, std::string_view body, std::uint16_t port) {
  return "POST " + std::string(target) + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nConnection: close\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(body.size()) +
         "\r\n\r\n" + std::string(body);
}

TEST_F(ServerTest, StreamedAnswerIsChunkedAndClosesTheConnection) {
  std::string received =
      HttpTestClient(port).exchange_raw(raw_post("/stream", R"({"name": "a"})", port));
  // Each send becomes one chunk headed by its size in hexadecimal bytes: "data: 1" and two
  // newlines make 9, and with é, two bytes in UTF-8, 10, written "a". The chunk of size 0 comes
  // from finish().
  EXPECT_EQ(received,
            "HTTP/1.1 200 OK\r\n"
            "Content-Type: text/event-stream; charset=utf-8\r\n"
            "Transfer-Encoding: chunked\r\n"
            "Connection: close\r\n"
            "\r\n"
            "9\r\ndata: 1\n\n\r\n"
            "a\r\ndata: \xc3\xa9\n\n\r\n"
            "0\r\n\r\n");

  received = HttpTestClient(port).exchange_raw(raw_post("/stream", R"({"count": 1})", port));
  EXPECT_TRUE(received.starts_with("HTTP/1.1 422")) << "refused before the stream begins";
}

TEST_F(ServerTest, StreamNoticesClientGoingAway) {
  std::promise<void> noticed;
  noticed_close = &noticed;
  {
    // The server keeps this stream open, so the exchange ends by its 500 ms limit. Leaving the
    // block destroys the client and closes its socket, which is the event the handler waits for;
    // the promise has to be awaited after that.
    HttpTestClient client(port);
    std::string head = client.exchange_raw(
        "GET /stream/held HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n",
        std::chrono::milliseconds(500));
    EXPECT_NE(head.find("hello"), std::string::npos);
  }
  EXPECT_EQ(noticed.get_future().wait_for(std::chrono::seconds(5)), std::future_status::ready);
}

TEST_F(ServerTest, FailureAfterStreamStartClosesTheConnection) {
  testing::LogCapture log;
  std::string received = HttpTestClient(port).exchange_raw(
      "GET /stream/fail HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n\r\n");
  EXPECT_NE(received.find("partial\n"), std::string::npos);
  // In chunked coding the zero-size chunk marks a complete body. Leaving it out is how the client
  // can tell that the answer was cut off.
  EXPECT_FALSE(received.ends_with("0\r\n\r\n")) << "an unfinished body must not look complete";
  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("[ERROR] main: Exception in request GET /stream/fail: "), std::string::npos)
      << lines[0];
}

// A connection must bring its first request's head within the head time-out;
// the rest of a request once its head has come, and the wait for the next
// one on a connection kept alive, have the longer time-outs.
TEST(ServerHeadTimeout, NewConnectionsWithoutAHeadAreClosed) {
  TestBackend backend(test_routes(), {}, {}, {.head_timeout = std::chrono::milliseconds(300)});
  const std::string host = "Host: 127.0.0.1:" + std::to_string(backend.port()) + "\r\n";
  // Sends nothing at all, then a head without its closing blank line; neither counts as a head
  // received, and both connections must be closed without an answer.
  for (std::string sent : {"", "GET /things/a HTTP/1.1\r\n"}) {
    SCOPED_TRACE(sent);
    HttpTestClient client(backend.port());
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(client.exchange_raw(sent, std::chrono::seconds(10)), "");
    // The client itself would give up after 10 seconds, so staying below 5 shows that the server
    // did the closing.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(5));
  }

  // The head arrives at once and the 13 bytes of body 600 ms later, twice the head time-out. The
  // second pause is as long and leaves the connection idle between requests, so the two longer
  // waits are each tested.
  HttpTestClient slow_body(backend.port());
  asio::write(slow_body.socket(), asio::buffer("POST /thing HTTP/1.1\r\n" + host +
                                               "Content-Type: application/json\r\nContent-Length: 13\r\n\r\n"));
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  asio::write(slow_body.socket(), asio::buffer(std::string_view(R"({"name": "a"})")));
  // Reads to the end of the first answer, so that the next request on this connection starts with
  // nothing left over to be taken for its reply.
  EXPECT_NE(slow_body.read_until(R"({"name":"a","count":0})").find("200 OK"), std::string::npos);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  EXPECT_EQ(slow_body.get("/things/b").result_int(), 200) << "kept alive past the head time-out";
}

}  // namespace
}  // namespace trovella::http
