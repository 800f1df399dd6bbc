// Load on a cached list: CLIENTS keep-alive connections ask for TARGET again
// and again for SECONDS, while a prober opens a new connection every 50 ms
// and times GET /api/health on it, from connecting to the whole answer.
// Prints the list's answers per second, the time per answer and the time
// to each client's first answer, and the health checks' median, p99 and
// worst time.
//
//   list_load PORT [--clients 200] [--seconds 15] [--target /api/movies]
//
// The clients run on one thread, the prober on another: a busy client loop
// does not delay the probes it measures.
#include <boost/asio/as_tuple.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/buffer_body.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <fmt/format.h>

#include <poll.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

namespace {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace bhttp = boost::beast::http;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using Seconds = std::chrono::duration<double>;
constexpr auto kNoThrow = asio::as_tuple(asio::use_awaitable);

struct Options {
  std::uint16_t port = 0;
  int clients = 200;
  int seconds = 15;
  std::string target = "/api/movies";
};

struct ClientFigures {
  std::vector<double> answer_seconds;  // each answer, from request to its last byte
  double first_answer = -1;            // from the start; -1 when none came
  bool failed = false;
};

std::string request_for(const Options& options, std::string_view target, bool close) {
  return fmt::format("GET {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\n{}\r\n", target, options.port,
                     close ? "Connection: close\r\n" : "");
}

// Reads one answer and drops its body; false on any fault or a status but 200.
// A body of known length is read from the socket straight into a large sink,
// so that the client costs few system calls per answer and the backend's
// serving, not the client's reading, bounds the answers per second.
asio::awaitable<bool> read_answer(tcp::socket& socket, beast::flat_buffer& buffer) {
  static thread_local std::vector<char> sink(4 << 20);
  bhttp::response_parser<bhttp::buffer_body> parser;
  parser.body_limit(boost::none);
  auto [header_error, header_bytes] = co_await bhttp::async_read_header(socket, buffer, parser, kNoThrow);
  if (header_error) co_return false;
  if (auto length = parser.content_length(); length && !parser.chunked()) {
    std::uint64_t left = *length;
    std::uint64_t buffered = std::min<std::uint64_t>(left, buffer.size());
    buffer.consume(buffered);
    left -= buffered;
    while (left > 0) {
      auto [ec, n] = co_await socket.async_read_some(
          asio::buffer(sink.data(), std::min<std::uint64_t>(left, sink.size())), kNoThrow);
      if (ec) co_return false;
      left -= n;
    }
    co_return parser.get().result_int() == 200;
  }
  while (!parser.is_done()) {
    parser.get().body().data = sink.data();
    parser.get().body().size = sink.size();
    auto [ec, n] = co_await bhttp::async_read_some(socket, buffer, parser, kNoThrow);
    if (ec && ec != bhttp::error::need_buffer) co_return false;
  }
  co_return parser.get().result_int() == 200;
}

asio::awaitable<void> client(const Options& options, Clock::time_point start, Clock::time_point end,
                             ClientFigures& figures) {
  auto executor = co_await asio::this_coro::executor;
  tcp::socket socket(executor);
  auto [connect_error] = co_await socket.async_connect(
      {asio::ip::make_address_v4("127.0.0.1"), options.port}, kNoThrow);
  if (connect_error) {
    figures.failed = true;
    co_return;
  }
  beast::flat_buffer buffer;
  std::string request = request_for(options, options.target, false);
  while (Clock::now() < end) {
    auto sent = Clock::now();
    auto [write_error, written] = co_await asio::async_write(socket, asio::buffer(request), kNoThrow);
    if (write_error || !co_await read_answer(socket, buffer)) {
      figures.failed = true;
      co_return;
    }
    auto done = Clock::now();
    figures.answer_seconds.push_back(Seconds(done - sent).count());
    if (figures.first_answer < 0) figures.first_answer = Seconds(done - start).count();
  }
}

// One health check on a new connection, blocking: the seconds until the
// whole answer was in, or -1 when it failed or took over 10 s.
double probe(const Options& options) {
  auto started = Clock::now();
  try {
    asio::io_context io;
    tcp::socket socket(io);
    socket.connect({asio::ip::make_address_v4("127.0.0.1"), options.port});
    asio::write(socket, asio::buffer(request_for(options, "/api/health", true)));
    std::string received;
    char chunk[4096];
    for (;;) {
      int left = 10'000 - static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                                Clock::now() - started).count());
      pollfd ready{socket.native_handle(), POLLIN, 0};
      if (left <= 0 || ::poll(&ready, 1, left) <= 0) return -1;
      boost::system::error_code ec;
      std::size_t n = socket.read_some(asio::buffer(chunk), ec);
      if (ec == asio::error::eof) break;
      if (ec) return -1;
      received.append(chunk, n);
    }
    if (!received.starts_with("HTTP/1.1 200") || !received.ends_with(R"({"status":"ok"})")) return -1;
  } catch (const std::exception&) {
    return -1;
  }
  return Seconds(Clock::now() - started).count();
}

double quantile(std::vector<double> values, double q) {
  if (values.empty()) return -1;
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

int number(std::string_view text) {
  int value = 0;
  std::from_chars(text.data(), text.data() + text.size(), value);
  return value;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::vector<std::string_view> args(argv + 1, argv + argc);
  if (args.empty()) {
    std::fputs("usage: list_load PORT [--clients N] [--seconds N] [--target PATH]\n", stderr);
    return 2;
  }
  options.port = static_cast<std::uint16_t>(number(args[0]));
  for (std::size_t i = 1; i + 1 < args.size(); i += 2) {
    if (args[i] == "--clients") options.clients = number(args[i + 1]);
    else if (args[i] == "--seconds") options.seconds = number(args[i + 1]);
    else if (args[i] == "--target") options.target = std::string(args[i + 1]);
  }

  auto start = Clock::now();
  auto end = start + std::chrono::seconds(options.seconds);
  std::vector<ClientFigures> figures(static_cast<std::size_t>(options.clients));
  asio::io_context io(1);
  for (ClientFigures& client_figures : figures)
    asio::co_spawn(io, client(options, start, end, client_figures), asio::detached);

  std::vector<double> probes;
  int failed_probes = 0;
  std::thread prober([&] {
    // The first probe waits until the clients have connected and asked.
    for (auto next = start + std::chrono::milliseconds(500); next < end; next += std::chrono::milliseconds(50)) {
      std::this_thread::sleep_until(next);
      double seconds = probe(options);
      if (seconds < 0) ++failed_probes;
      else probes.push_back(seconds);
    }
  });
  io.run();
  prober.join();
  double elapsed = Seconds(Clock::now() - start).count();

  std::vector<double> answers, firsts;
  int failed_clients = 0;
  for (const ClientFigures& client_figures : figures) {
    answers.insert(answers.end(), client_figures.answer_seconds.begin(), client_figures.answer_seconds.end());
    if (client_figures.first_answer >= 0) firsts.push_back(client_figures.first_answer);
    failed_clients += client_figures.failed;
  }
  fmt::print("list answers: {} in {:.1f} s, {:.1f} per second; time per answer median {:.1f} ms, p99 {:.1f} ms\n",
             answers.size(), elapsed, static_cast<double>(answers.size()) / elapsed,
             quantile(answers, 0.5) * 1000, quantile(answers, 0.99) * 1000);
  fmt::print("first answer per client: median {:.1f} ms, slowest {:.1f} ms; clients without one: {}; failed clients: {}\n",
             quantile(firsts, 0.5) * 1000, quantile(firsts, 1.0) * 1000,
             options.clients - static_cast<int>(firsts.size()), failed_clients);
  fmt::print("health on a new connection: {} probes, median {:.1f} ms, p99 {:.1f} ms, worst {:.1f} ms; failed or over 10 s: {}\n",
             probes.size(), quantile(probes, 0.5) * 1000, quantile(probes, 0.99) * 1000,
             quantile(probes, 1.0) * 1000, failed_probes);
  // Machine-readable last line for the script: answers/s, health p99 (ms), failed probes.
  fmt::print("figures {:.2f} {:.2f} {}\n", static_cast<double>(answers.size()) / elapsed,
             failed_probes > 0 ? 1e9 : quantile(probes, 0.99) * 1000, failed_probes);
  return 0;
}
