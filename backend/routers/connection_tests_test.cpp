/*
 * Posts bodies to the connection test routes of a running sample backend and compares status and
 * JSON with what its sample servers were set up to give. Table rows cover a good key, a wrong key
 * and a port without a listener for the three services, then bodies and addresses that fail before
 * a server can answer. The settings file is compared before and after, since a test must not save
 * what it was given.
 */
#include "routers/connection_tests.hpp"

#include "testing/child_process.hpp"
#include "testing/http_test_client.hpp"
#include "testing/sample_backend.hpp"

#include <boost/asio/error.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace json = boost::json;
using sample::Fault;

// GoogleTest builds a new fixture object for each test, so a fault set in one test does not reach
// the next.
class ConnectionTests : public ::testing::Test {
 protected:
  testing::Answer test(std::string_view server, const std::string& body) {
    return testing::post(sample.backend.port(), fmt::format("/api/settings/test/{}", server), body);
  }
  std::string radarr_port() { return std::to_string(sample.servers.radarr().port()); }

  // Must stay declared before key and token: members are initialized in declaration order, and
  // both read their value from it.
  testing::SampleBackend sample;
  const std::string key = sample.servers.options().api_key;
  const std::string token = sample.servers.options().plex_token;
};

TEST_F(ConnectionTests, AnswerWhetherTheServersAnswerAndWhyNot) {
  std::string settings_before = testing::read_file(sample.backend.config_path());
  std::string sonarr = std::to_string(sample.servers.sonarr().port());
  std::string plex = std::to_string(sample.servers.plex().port());
  std::string nobody = std::to_string(testing::free_port());
  const json::value connected = {{"connected", true}};
  auto failed = [](std::string why) { return json::value{{"connected", false}, {"error", why}}; };
  // The reason is taken from the error code itself, because the wording of the system's message
  // differs between platforms.
  const json::value no_answer = failed(
      "No answer from 127.0.0.1:" + nobody + ": " +
      boost::system::error_code(boost::asio::error::connection_refused).message());
  struct Case {
    std::string server;
    std::string body;
    json::value answer;
  };
  // The second row sends the port as a JSON string and still gets as far as the 401, so digits in
  // a string are taken as a number.
  const Case cases[] = {
      {"radarr", R"({"host": "127.0.0.1", "port": )" + radarr_port() + R"(, "api_key": ")" + key + R"("})", connected},
      // Radarr and Sonarr refuse a wrong key with an empty body.
      {"radarr", R"({"host": "127.0.0.1", "port": ")" + radarr_port() + R"(", "api_key": "wrong", "base_url": ""})",
       failed("HTTP 401: ")},
      {"radarr", R"({"host": "127.0.0.1", "port": )" + nobody + R"(, "api_key": "k"})", no_answer},
      {"sonarr", R"({"host": "127.0.0.1", "port": )" + sonarr + R"(, "api_key": ")" + key + R"("})", connected},
      {"sonarr", R"({"host": "127.0.0.1", "port": )" + sonarr + R"(, "api_key": "wrong"})", failed("HTTP 401: ")},
      {"sonarr", R"({"host": "127.0.0.1", "port": )" + nobody + R"(, "api_key": "k"})", no_answer},
      {"plex", R"({"host": "127.0.0.1", "port": )" + plex + R"(, "token": ")" + token + R"("})", connected},
      {"plex", R"({"host": "127.0.0.1", "port": )" + plex + R"(, "token": "wrong"})",
       failed("HTTP 401: <html><head><title>Unauthorized</title></head><body><h1>401 Unauthorized</h1></body></html>")},
      {"plex", R"({"host": "127.0.0.1", "port": )" + nobody + R"(, "token": "t"})", no_answer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    auto response = test(c.server, c.body);
    EXPECT_EQ(response.result_int(), 200);
    EXPECT_EQ(json::parse(response.body()), c.answer);
  }
  EXPECT_EQ(testing::read_file(sample.backend.config_path()), settings_before) << "nothing is saved";
}

TEST_F(ConnectionTests, AFailingAnswerShowsTheStartOfItsBody) {
  // A y at every tenth position makes a slice that starts one character off differ from the
  // expected one. The error is the 10 characters of "HTTP 401: " and the first 200 of the body,
  // 210 in all.
  std::string body(500, 'x');
  for (std::size_t i = 0; i < body.size(); i += 10) body[i] = 'y';
  sample.servers.radarr().set_fault("/api/v3/system/status", Fault{.status = 401, .body = body});
  auto response = test("radarr", R"({"host": "127.0.0.1", "port": )" + radarr_port() + R"(, "api_key": "k"})");
  EXPECT_EQ(json::parse(response.body()),
            (json::object{{"connected", false}, {"error", "HTTP 401: " + body.substr(0, 200)}}));
}

TEST_F(ConnectionTests, RefuseBodiesAndAddressesThatCannotWork) {
  struct Case {
    std::string server;
    std::string body;
    unsigned status;
  };
  // The 422 rows fail while the body is read: a missing token, an empty port, a missing host. The
  // 500 rows have a well-formed body but an unusable address: without a leading slash the base URL
  // runs into the port, and 300 is above the 255 an IPv4 octet can hold.
  const Case cases[] = {
      {"plex", R"({"host": "127.0.0.1", "port": 32400})", 422},
      {"radarr", R"({"host": "127.0.0.1", "port": "", "api_key": "k"})", 422},
      {"sonarr", R"({"port": 8989, "api_key": "k"})", 422},
      {"radarr", R"({"host": "127.0.0.1", "port": 7878, "api_key": "k", "base_url": "radarr"})", 500},
      {"plex", R"({"host": "192.168.1.300", "port": 32400, "token": "t"})", 500},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(test(c.server, c.body).result_int(), c.status);
  }
  // The first row lacks the token, and the error's location has to name that member.
  EXPECT_EQ(json::parse(test("plex", cases[0].body).body()).at("detail").at(0).at("loc"),
            (json::array{"body", "token"}));
}

}  // namespace
}  // namespace trovella::routers
