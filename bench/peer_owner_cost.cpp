// What the backend pays per new connection to learn who owns its peer
// (platform::loopback_peer_owner), with CONNECTIONS other loopback
// connections open on the machine besides, as under load.
//
//   peer_owner_cost [connections ...]   (default 0 200 1000; 1000 lookups each)
//
// Prints the median, p99 and worst time of one lookup for each count; exits
// with status 1 when a p99 reaches 1 ms.
#include "platform/peer_owner.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using Clock = std::chrono::steady_clock;

struct Pair {
  std::unique_ptr<tcp::socket> client, server;
};

trovella::platform::Ipv4Endpoint ipv4(const tcp::endpoint& endpoint) {
  return {endpoint.address().to_v4().to_bytes(), endpoint.port()};
}

double quantile(std::vector<double> values, double q) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, static_cast<std::size_t>(q * static_cast<double>(values.size())))];
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<int> counts;
  for (int i = 1; i < argc; ++i) counts.push_back(std::atoi(argv[i]));
  if (counts.empty()) counts = {0, 200, 1000};

  asio::io_context io;
  tcp::acceptor acceptor(io, {asio::ip::make_address_v4("127.0.0.1"), 0});
  std::vector<Pair> pairs;
  std::mt19937 random(1);
  int missed = 0;
  for (int count : counts) {
    // One pair more than `count`: the connection being looked up.
    while (pairs.size() < static_cast<std::size_t>(count) + 1) {
      Pair pair{std::make_unique<tcp::socket>(io), std::make_unique<tcp::socket>(io)};
      pair.client->connect(acceptor.local_endpoint());
      acceptor.accept(*pair.server);
      pairs.push_back(std::move(pair));
    }
    std::vector<double> micros;
    for (int i = 0; i < 1000; ++i) {
      const Pair& pair = pairs[random() % (static_cast<std::size_t>(count) + 1)];
      auto started = Clock::now();
      auto owner = trovella::platform::loopback_peer_owner(ipv4(pair.server->local_endpoint()),
                                                            ipv4(pair.server->remote_endpoint()));
      micros.push_back(std::chrono::duration<double, std::micro>(Clock::now() - started).count());
      if (!owner.current_user) {
        fmt::print(stderr, "peer_owner_cost: our own peer counted as {}\n", owner.description);
        return 2;
      }
    }
    double p99 = quantile(micros, 0.99);
    fmt::print("{:5} other connections: median {:.0f} µs, p99 {:.0f} µs, worst {:.0f} µs\n", count,
               quantile(micros, 0.5), p99, quantile(micros, 1.0));
    if (p99 >= 1000) missed = 1;
  }
  fmt::print("(goal: under 1 ms per new connection)\n");
  return missed;
}
