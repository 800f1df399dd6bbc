// The backend executable as the shell starts it.
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <gtest/gtest.h>

#include <regex>
#include <thread>

namespace trovella::main {
namespace {

using testing::ChildProcess;
using testing::TempDir;

class BackendProcess : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::copy_file(TROVELLA_BACKEND_EXE, exe);
  }
  ChildProcess start(std::vector<std::string> args) {
    return ChildProcess(exe, args, dir / ("run" + std::to_string(++runs)));
  }
  std::vector<std::string> log_lines() {
    std::vector<std::string> lines;
    std::istringstream in(testing::read_file(dir / "app.log"));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }

  TempDir dir;
  std::filesystem::path exe = dir / "backend";
  int runs = 0;
};

bool answers_health(std::uint16_t port) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    try {
      return testing::get(port, "/api/health").body() == R"({"status":"ok"})";
    } catch (const std::exception&) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  return false;
}

TEST_F(BackendProcess, ServesOnTheGivenPortAndLogsItsStart) {
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port), "--foo", "bar"});
  ASSERT_TRUE(answers_health(port));
  EXPECT_EQ(testing::get(port, "/").result_int(), 200) << "the embedded UI is served";
  EXPECT_EQ(backend.stop(), 0);

  auto lines = log_lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_TRUE(std::regex_match(
      lines[0], std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d,\d{3} \[INFO\] main: Starting Trovella backend)")))
      << lines[0];
  EXPECT_NE(backend.out().find("\"GET /api/health HTTP/1.1\" 200"), std::string::npos)
      << "access lines go to standard output, not to the log";
}

TEST_F(BackendProcess, ExitStatuses) {
  auto help = start({"-h"});
  EXPECT_EQ(help.wait(std::chrono::seconds(10)), 0);
  EXPECT_NE(help.out().find("usage:"), std::string::npos);

  auto bad = start({"--port", "abc"});
  EXPECT_EQ(bad.wait(std::chrono::seconds(10)), 2);
  EXPECT_NE(bad.err().find("usage:"), std::string::npos);
  EXPECT_NE(bad.err().find("'abc'"), std::string::npos);

  boost::asio::io_context io;
  boost::asio::ip::tcp::acceptor taken(io, {boost::asio::ip::make_address_v4("127.0.0.1"), 0});
  auto busy = start({"--port=" + std::to_string(taken.local_endpoint().port())});
  EXPECT_EQ(busy.wait(std::chrono::seconds(10)), 1);
  EXPECT_NE(busy.err().find("cannot listen"), std::string::npos);

  EXPECT_EQ(log_lines().size(), 3u) << "every start adds its line, even a failed one; nothing is removed";
}

}  // namespace
}  // namespace trovella::main
