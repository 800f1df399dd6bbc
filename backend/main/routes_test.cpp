#include "main/routes.hpp"

#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <boost/json/parse.hpp>
#include <gtest/gtest.h>

#include <string>

namespace trovella::main {
namespace {

using testing::HttpTestClient;
using testing::TestBackend;

// Bytes that are not UTF-8, in a path, a query or a body, come back in the
// refusals of every family of routes as U+FFFD: each answer is UTF-8.
TEST(Routes, EveryFamilyEchoesBadBytesAsUtf8) {
  TestBackend backend;
  const std::string replacement = "\xef\xbf\xbd";
  struct Case {
    std::string target;
    std::string body;  // a POST with this body as text/plain when not empty
    int status = 422;
    std::string echoed;  // in the answer, as UTF-8
  };
  const Case cases[] = {
      {"/api/settings", "caf\xe9", 422, "\"caf" + replacement + "\""},
      {"/api/settings/test/radarr", "\xff", 422, "\"" + replacement + "\""},
      {"/api/settings/test/plex", "\xc3", 422, "\"" + replacement + "\""},
      {"/api/movies?refresh=%E9t%C3%A9", "", 422, "\"" + replacement + "t\xc3\xa9\""},
      {"/api/shows/12%FF/episodes", "", 422, "\"12" + replacement + "\""},
      {"/api/storage/disk?path=nowhere%E9", "", 404, "nowhere" + replacement + "\""},
      {"/api/queue/check", "\xfe\xff", 422, "\"" + replacement + replacement + "\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    HttpTestClient client(backend.port());
    auto answer = c.body.empty() ? client.get(c.target)
                                 : client.post(c.target, c.body, {{"Content-Type", "text/plain"}});
    EXPECT_EQ(answer.result_int(), c.status);
    EXPECT_NE(answer.body().find(c.echoed), std::string::npos) << answer.body();
    boost::system::error_code ec;
    boost::json::parse(answer.body(), ec);  // which checks UTF-8
    EXPECT_FALSE(ec) << answer.body();
  }
}

}  // namespace
}  // namespace trovella::main
