/*
 * Drives HttpClient over real sockets and checks what the server received against what the caller
 * got back. Most tests start a SampleServer, make single requests through get_once, which builds a
 * fresh client per call, and then compare the recorded requests, the returned response or the
 * exception. Connection reuse can't be seen that way, so its test runs one client through several
 * requests against ClosingServer, which counts the connections it accepts. RecordingReader takes
 * streamed bodies and keeps what the assertions need afterwards. The last test builds a
 * ClientResponse directly and needs no server.
 */
#include "http/http_client.hpp"

#include "sample_servers/sample_server.hpp"
#include "testing/http_test_client.hpp"
#include "testing/run_coroutine.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/asio/error.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

namespace trovella::http {
namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using namespace std::chrono_literals;
using asio::ip::tcp;
using sample::Fault;
using sample::SampleServer;
using testing::run_coroutine;

// Long enough for an exchange within one machine, short enough that a test waiting for a time-out
// ends quickly. The time-out test derives its expected text from this value.
constexpr ClientTimeouts kShort = ClientTimeouts::all(300ms);
// The error code comes back as the first element of a tuple instead of being thrown, so
// ClosingServer can treat a closed acceptor or a departed client as the normal end of a loop.
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

// Puts the path in the body, so that an answer shows which request it belongs to.
SampleServer::Handler echo_path() {
  return [](const sample::ReceivedRequest& request) {
    return sample::Answer{200, "text/plain; charset=utf-8", "answer to " + request.path, {}};
  };
}

// One GET on a client of its own, closed afterwards.
ClientResponse get_once(std::string base, std::string path, QueryParams query = {},
                        HeaderList headers = {}, ClientTimeouts timeouts = kShort) {
  // The lambda borrows path and query. That holds because call_client hands back the finished
  // response, so both parameters outlive the request, and get takes its own copies.
  return testing::call_client<HttpClient>(
      [&](HttpClient& client) { return client.get(path, query); }, base, headers, timeouts);
}

// The join must give exactly one slash between base and path, whichever side brings one:
// "/radarr/" with "/api/v3/movie" gives "/radarr/api/v3/movie", as does "/radarr" with
// "api/v3/movie". In the query, each ">" becomes "%3E" while "=" and "&" between parameters stay
// as they are.
TEST(HttpClient, JoinsPathsToTheBaseAddress) {
  SampleServer server(echo_path());
  struct Case {
    std::string base_path;
    std::string path;
    QueryParams query;
    std::string target;
  };
  const Case cases[] = {
      {"", "api/v3/movie", {}, "/api/v3/movie"},
      {"", "/api/v3/movie", {}, "/api/v3/movie"},
      {"/radarr", "api/v3/movie", {}, "/radarr/api/v3/movie"},
      {"/radarr/", "/api/v3/movie", {}, "/radarr/api/v3/movie"},
      {"", "library/sections/1/all", {{"viewCount>>", "0"}, {"includeGuids", "1"}},
       "/library/sections/1/all?viewCount%3E%3E=0&includeGuids=1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base_path + " + " + c.path);
    // The cases share one server. Without this the second case would count two requests and look
    // at the first one's target.
    server.clear_requests();
    ClientResponse response = get_once(server.address() + c.base_path, c.path, c.query);
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(server.requests()[0].target, c.target);
    EXPECT_EQ(response.url, server.address() + c.target);
    EXPECT_EQ(response.status, 200u);
  }
}

TEST(HttpClient, SendsDefaultHeadersWithEveryRequest) {
  SampleServer server(echo_path());
  get_once(server.address(), "a", {}, {{"X-Api-Key", "k1"}});
  get_once(server.address(), "b", {}, {{"X-Plex-Token", "t1"}, {"Accept", "application/xml"}});
  auto requests = server.requests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].header("X-Api-Key"), "k1");
  EXPECT_EQ(requests[0].header("Accept"), "*/*");
  EXPECT_EQ(requests[0].header("Accept-Encoding"), "gzip");
  EXPECT_EQ(requests[1].header("X-Plex-Token"), "t1");
  EXPECT_EQ(requests[1].header("Accept"), "application/xml");
  // An absent header reads as an empty string here.
  EXPECT_EQ(requests[1].header("X-Api-Key"), "");
}

// The refused addresses fail for different reasons: a port running into text, an octet of 300, a
// port above 65535, a negative port, a space in the host, another scheme, and no scheme at all.
TEST(HttpClient, RefusesAddressesThatAreNotValid) {
  // Never run: the constructor needs an executor but does no I/O, so a bad address has to be
  // refused before any request.
  asio::io_context loop;
  for (std::string bad : {"http://127.0.0.1:7878radarr", "http://192.168.1.300:7878",
                          "http://127.0.0.1:70000", "http://127.0.0.1:-5", "http://my nas:7878",
                          "ftp://127.0.0.1:21", "127.0.0.1:7878"}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(HttpClient(loop.get_executor(), bad, {}, kShort), InvalidAddress);
  }
  for (std::string good : {"http://nas.local:7878/radarr", "http://[::1]:7878", "http://:7878",
                           "http://192.168.1.30:8989"}) {
    SCOPED_TRACE(good);
    EXPECT_NO_THROW(HttpClient(loop.get_executor(), good, {}, kShort));
  }
}

TEST(HttpClient, RedirectsAreAnswersNotFollowed) {
  SampleServer server(echo_path());
  server.set_fault("/old", Fault{.status = 301, .headers = {{"Location", "/new"}}});
  ClientResponse response = get_once(server.address(), "old");
  EXPECT_EQ(response.status, 301u);
  EXPECT_EQ(response.reason, "Moved Permanently");
  EXPECT_EQ(server.requests().size(), 1u) << "/new is never asked for";
  try {
    response.throw_unless_success();
    ADD_FAILURE() << "a redirect is not a success";
  } catch (const StatusError& e) {
    EXPECT_EQ(e.status(), 301u);
    EXPECT_EQ(std::string(e.what()),
              "Redirect response '301 Moved Permanently' for url '" + server.address() + "/old'");
  }
  // The counterpart: a 200 passes the same check without throwing.
  EXPECT_NO_THROW(get_once(server.address(), "ok").throw_unless_success());
}

TEST(HttpClient, InflatesGzipBodies) {
  std::string big(100000, 'x');
  SampleServer server([&](const sample::ReceivedRequest&) { return sample::Answer{200, "text/plain", big, {}}; });
  EXPECT_EQ(get_once(server.address(), "big").body, big);
  // Shows that the body above really travelled compressed; otherwise the comparison would say
  // nothing about inflating.
  EXPECT_TRUE(server.requests().at(0).answered_with_gzip);

  // The fault's bytes have to go out as they stand, with gzip named in the header alone.
  server.set_gzip(false);
  server.set_fault("/broken", Fault{.body = "not gzip at all", .headers = {{"Content-Encoding", "gzip"}}});
  try {
    get_once(server.address(), "broken");
    ADD_FAILURE() << "an undecodable body is a failure";
  } catch (const ClientError& e) {
    EXPECT_NE(std::string(e.what()).find("Cannot decode the gzip answer"), std::string::npos) << e.what();
  }
}

// Keeps what it is given and the threads it ran on; fails at the piece
// `fail_at` when that is set.
struct RecordingReader : BodyReader {
  // Has no lock: the client runs its reader on a strand, so calls don't overlap, and the tests
  // look at the fields after the request has ended. The thread is recorded before the possible
  // throw, the piece after it, so `pieces` counts accepted pieces.
  void write(std::string_view piece) override {
    threads.insert(std::this_thread::get_id());
    if (fail_at && pieces == *fail_at) throw std::domain_error("the reader gave up");
    ++pieces;
    body.append(piece);
  }
  void finish() override { finished = true; }

  // Counted from zero: with 3, pieces 0, 1 and 2 are kept and the fourth call throws.
  std::optional<std::size_t> fail_at;
  std::size_t pieces = 0;
  std::string body;
  // A set, since a strand keeps calls in order but may move between the pool's threads.
  std::set<std::thread::id> threads;
  bool finished = false;
};

TEST(HttpClient, AReaderOnAPoolGetsTheBodyInOrderAndTheFirstFailureComesOut) {
  // Far more than the reader may lag behind, so that the loop waits for it.
  std::string big;
  // Numbered lines make a lost, repeated or swapped piece change the text, which a run of one
  // character would hide.
  for (int line = 0; big.size() < 24 * 1024 * 1024; ++line) big += fmt::format("line {}\n", line);
  // The handler below captures this by reference, so it must be declared before the server and
  // outlive it.
  sample::Body body(big);
  std::string damaged = body.gzipped();
  SampleServer server([&](const sample::ReceivedRequest&) { return sample::Answer{200, "text/plain", body, {}}; });
  asio::thread_pool pool(2);
  auto read = [&](std::string path, RecordingReader& reader) {
    return testing::call_client<HttpClient>(
        [&](HttpClient& client) {
          // Has to come before get, as it applies to requests started afterwards.
          client.read_answers_on(pool.get_executor());
          return client.get(path, {}, &reader);
        },
        server.address(), HeaderList{}, ClientTimeouts::all(10s));
  };

  RecordingReader whole;
  EXPECT_EQ(read("/big", whole).status, 200);
  // A plain boolean keeps a failed comparison from printing both 24 MiB strings.
  EXPECT_TRUE(whole.body == big) << "the body arrived whole and in order";
  EXPECT_TRUE(whole.finished);
  EXPECT_FALSE(whole.threads.contains(std::this_thread::get_id())) << "the reader ran beside the loop";

  RecordingReader failing;
  failing.fail_at = 3;
  // The reader's own exception type must arrive, not one wrapped in a ClientError.
  EXPECT_THROW(read("/big", failing), std::domain_error);
  EXPECT_FALSE(failing.finished);

  // Pieces inflated before the damage are still on their way when it is found.
  std::fill_n(damaged.begin() + static_cast<std::ptrdiff_t>(damaged.size() / 2), 64, '\xff');
  server.set_gzip(false);
  server.set_fault("/damaged", Fault{.body = damaged, .headers = {{"Content-Encoding", "gzip"}}});
  RecordingReader cut_short;
  EXPECT_THROW(read("/damaged", cut_short), ClientError);
  EXPECT_FALSE(cut_short.finished);
  // Proves that the damage was met midway, after good pieces had been delivered, and not at the
  // first byte.
  EXPECT_GT(cut_short.pieces, 0u);
}

// Each says what happened and where; that nothing came back at all is a
// NoAnswer with the system's reason.
TEST(HttpClient, TransportFailuresAreClientErrorsWithinTheirTimeOuts) {
  SampleServer server(echo_path());
  // A hundred times the 300 ms read time-out, so the client gives up long before an answer could
  // come.
  server.set_fault("/silent", Fault{.delay = 30s});
  server.set_fault("/dropped", Fault{.drop_connection = true});
  std::string nobody = "http://127.0.0.1:" + std::to_string(testing::free_port());
  struct Case {
    std::string base;
    std::string path;
    std::string says;
    std::string reason;
  };
  // The silent case's reason is worked out from kShort: 300 / 1000.0 printed with {:g} gives "no
  // answer within 0.3 s".
  const Case cases[] = {
      {nobody, "x", "Cannot connect to " + nobody,
       boost::system::error_code(boost::asio::error::connection_refused).message()},
      {server.address(), "silent", "Timed out reading the answer from " + server.address() + "/silent",
       fmt::format("no answer within {:g} s", kShort.read.count() / 1000.0)},
      {server.address(), "dropped", "Server disconnected without sending an answer",
       "the connection was closed without an answer"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    auto started = std::chrono::steady_clock::now();
    try {
      get_once(c.base, c.path);
      ADD_FAILURE() << "no failure";
    } catch (const NoAnswer& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << e.what();
      EXPECT_EQ(e.reason(), c.reason);
    }
    // Well above 300 ms to allow for a slow machine, yet far below the 30 s delay, so a client
    // that waited for the answer would fail here.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s);
  }
}

// A server that answers every request "ok" and counts the connections it
// accepts, one at a time. After `answers` answers on a connection it closes
// it: saying so in the last answer ("Connection: close") when `announced`,
// else without a word, as servers drop connections that sat idle.
struct ClosingServer {
  int answers;
  bool announced;
  int connections = 0;

  // Shares the acceptor: after the test closes it, this may still finish an
  // answer and then try one more accept.
  asio::awaitable<void> serve(std::shared_ptr<tcp::acceptor> acceptor) {
    for (;;) {
      // The socket belongs to one turn of the outer loop. Leaving the turn destroys it and closes
      // the connection, which is how the unannounced close happens. A closed acceptor gives an
      // error here and ends the coroutine.
      auto [accept_error, socket] = co_await acceptor->async_accept(kNoThrow);
      if (accept_error) co_return;
      ++connections;
      // Kept for the whole connection, because a read may take in bytes beyond the request it
      // completes.
      beast::flat_buffer buffer;
      for (int answered = 1; answered <= answers; ++answered) {
        bhttp::request<bhttp::empty_body> request;
        auto [read_error, read] = co_await bhttp::async_read(socket, buffer, request, kNoThrow);
        // The client has gone; the next turn waits for another connection.
        if (read_error) break;
        bhttp::response<bhttp::string_body> answer{bhttp::status::ok, 11, "ok"};
        // With `announced` and answers = 1 the first answer already says "Connection: close"; with
        // answers = 2 the second would.
        answer.keep_alive(!(announced && answered == answers));
        // Sets the Content-Length, without which the client could not tell where an answer ends on
        // a connection that stays open.
        answer.prepare_payload();
        co_await bhttp::async_write(socket, answer, kNoThrow);
      }
    }
  }
};

TEST(HttpClient, KeepsOneConnectionWhileTheServerDoes) {
  struct Case {
    ClosingServer server;
    int connections;
  };
  // Three requests are sent in each case, so the count expected is 3 divided by `answers`, rounded
  // up: 100 gives 1, 1 gives 3, and 2 gives 2, with the third request on a new connection.
  Case cases[] = {
      {{.answers = 100, .announced = false}, 1},
      {{.answers = 1, .announced = true}, 3},
      {{.answers = 1, .announced = false}, 3},
      {{.answers = 2, .announced = false}, 2},
  };
  // Not const: serve counts connections in the case's own server, which is read after the run.
  for (Case& c : cases) {
    SCOPED_TRACE(fmt::format("{} answers, announced {}", c.server.answers, c.server.announced));
    std::vector<unsigned> statuses;
    run_coroutine([&](asio::any_io_executor executor) -> asio::awaitable<void> {
      // Port 0 lets the system pick a free port; local_endpoint tells which one it was.
      auto acceptor = std::make_shared<tcp::acceptor>(
          executor, tcp::endpoint{asio::ip::make_address("127.0.0.1"), 0});
      asio::co_spawn(executor, c.server.serve(acceptor), asio::detached);
      HttpClient client(executor, fmt::format("http://127.0.0.1:{}", acceptor->local_endpoint().port()),
                        {}, kShort);
      for (int i = 0; i < 3; ++i) {
        // Time for a close to arrive, as between the calls of a route.
        asio::steady_timer pause(executor, 50ms);
        co_await pause.async_wait(asio::use_awaitable);
        statuses.push_back((co_await client.get("x")).status);
      }
      // The client closes first: with answers left, serve is waiting in a read, and this ends it.
      // Closing the acceptor then ends the accept, so the detached coroutine can return.
      co_await client.close();
      acceptor->close();
    });
    EXPECT_EQ(statuses, (std::vector<unsigned>{200, 200, 200}));
    EXPECT_EQ(c.server.connections, c.connections);
  }
}

TEST(HttpClient, LogsOneLinePerRequestWithoutItsHeaders) {
  SampleServer server(echo_path());
  server.set_fault("/missing", Fault{.status = 404});
  // In place before the first request, so that all three lines are caught.
  testing::LogCapture log;
  get_once(server.address(), "api/v3/tag", {}, {{"X-Api-Key", "secret-key-123"}});
  get_once(server.address(), "missing", {}, {{"X-Api-Key", "secret-key-123"}});
  std::string nobody = "http://127.0.0.1:" + std::to_string(testing::free_port());
  // A request that never reached a server must leave a line too.
  EXPECT_THROW(get_once(nobody, "x"), ClientError);

  auto lines = log.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_TRUE(lines[0].ends_with("[INFO] http_client: HTTP Request: GET " + server.address() +
                                 "/api/v3/tag \"HTTP/1.1 200 OK\""))
      << lines[0];
  EXPECT_TRUE(lines[1].ends_with("/missing \"HTTP/1.1 404 Not Found\"")) << lines[1];
  EXPECT_NE(lines[2].find("http_client: HTTP Request: GET " + nobody + "/x failed: "), std::string::npos)
      << lines[2];
  // The key went out with the first two requests, so a log line that included headers would show
  // it.
  for (const std::string& line : lines) EXPECT_EQ(line.find("secret-key-123"), std::string::npos);
}

// The limit counts characters, not bytes: 3 keeps "Am\xc3\xa9", four bytes, and 1 keeps a
// three-byte character whole. The ISO-8859-1 byte e9 comes out as UTF-8 c3 a9, and a byte that
// isn't valid UTF-8 becomes the replacement character ef bf bd.
TEST(ClientResponse, TextFollowsTheCharsetAndCountsCharacters) {
  struct Case {
    std::string content_type;
    std::string body;
    std::size_t max;
    std::string text;
  };
  const Case cases[] = {
      {"text/plain", "Am\xc3\xa9lie", 3, "Am\xc3\xa9"},
      {"application/json; charset=UTF-8", "\xe6\x9d\xb1\xe4\xba\xac", 1, "\xe6\x9d\xb1"},
      {"text/html; charset=ISO-8859-1", "\xe9t\xe9", 10, "\xc3\xa9t\xc3\xa9"},
      {"", "bad \xff byte", 20, "bad \xef\xbf\xbd byte"},
      {"", "", 200, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    ClientResponse response{401, "Unauthorized", "http://x/", c.content_type, c.body};
    EXPECT_EQ(response.text(c.max), c.text);
  }
}

}  // namespace
}  // namespace trovella::http
