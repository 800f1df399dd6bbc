// The backend executable as the shell starts it.
#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/temp_dir.hpp"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <gtest/gtest.h>

#include <sys/resource.h>

#include <memory>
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

// The soft and hard limits of open files of a process.
std::pair<std::uint64_t, std::uint64_t> open_file_limits(pid_t pid) {
  std::istringstream limits(testing::read_file("/proc/" + std::to_string(pid) + "/limits"));
  for (std::string line; std::getline(limits, line);) {
    if (!line.starts_with("Max open files")) continue;
    std::istringstream numbers(line.substr(std::string_view("Max open files").size()));
    std::pair<std::uint64_t, std::uint64_t> soft_and_hard;
    numbers >> soft_and_hard.first >> soft_and_hard.second;
    return soft_and_hard;
  }
  return {};
}

// The backend lifts its limit of open files to the hard one; and when
// descriptors still run out, idle connections make way for a new client.
TEST_F(BackendProcess, ServesNewClientsWhenDescriptorsRunOut) {
  rlimit own{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &own), 0);
  if (own.rlim_max < 512) GTEST_SKIP() << "the hard limit of open files is too low to test";
  rlimit lowered = own;
  lowered.rlim_cur = 256;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);
  std::uint16_t port = testing::free_port();
  ChildProcess backend = start({"--port", std::to_string(port)});
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &own), 0);
  ASSERT_TRUE(answers_health(port));
  EXPECT_EQ(open_file_limits(backend.pid()), std::pair(std::uint64_t{own.rlim_max}, std::uint64_t{own.rlim_max}));

  rlimit tight{64, 64};
  ASSERT_EQ(prlimit(backend.pid(), RLIMIT_NOFILE, &tight, nullptr), 0);
  std::string health = "GET /api/health HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) + "\r\n";
  std::vector<std::unique_ptr<testing::HttpTestClient>> idle;
  for (int i = 0; i < 100; ++i) {
    idle.push_back(std::make_unique<testing::HttpTestClient>(port));
    boost::asio::write(idle.back()->socket(), boost::asio::buffer(health + "\r\n"));
  }
  std::string answer = testing::HttpTestClient(port).exchange_raw(health + "Connection: close\r\n\r\n",
                                                                  std::chrono::seconds(10));
  EXPECT_TRUE(answer.starts_with("HTTP/1.1 200 OK\r\n")) << answer;
  EXPECT_TRUE(answer.ends_with(R"({"status":"ok"})")) << answer;
}

}  // namespace
}  // namespace trovella::main
