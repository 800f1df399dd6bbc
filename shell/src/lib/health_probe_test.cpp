/*
 * Runs the probe against small local servers and checks its verdict for statuses on both sides of
 * the 2xx range, for a port without a listener and for a server that stays silent.
 */
#include "lib/health_probe.hpp"

#include "testing/http_test_client.hpp"
#include "testing/status_server.hpp"

#include <gtest/gtest.h>

namespace trovella::shell {
namespace {

using namespace std::chrono_literals;

TEST(HealthProbe, ReadyOnlyOnA2xxStatus) {
  struct Case {
    unsigned status;
    bool ready;
  } cases[] = {{200, true}, {204, true}, {299, true},
               {301, false}, {404, false}, {500, false}};
  for (const Case& c : cases) {
    testing::StatusServer server(c.status);
    EXPECT_EQ(backend_answers_health(server.port(), 1s), c.ready) << c.status;
    EXPECT_EQ(server.requests(), 1);
  }
  EXPECT_FALSE(backend_answers_health(trovella::testing::free_port(), 1s)) << "nobody listening";
}

TEST(HealthProbe, GivesUpAfterItsTimeOut) {
  testing::StatusServer silent(std::nullopt);
  auto start = std::chrono::steady_clock::now();
  EXPECT_FALSE(backend_answers_health(silent.port(), 300ms));
  auto elapsed = std::chrono::steady_clock::now() - start;
  // The lower bound tells a real time-out from an early failure, such as a refused connection,
  // which also gives false.
  EXPECT_GE(elapsed, 300ms);
  EXPECT_LT(elapsed, 2s);
}

}  // namespace
}  // namespace trovella::shell
