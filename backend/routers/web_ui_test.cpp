/*
 * Sends HTTP requests to a running backend and checks how it serves an embedded page, its assets
 * and the API side by side. Each test starts its own TestBackend, with the kUi table or without
 * it, and talks to the port that backend reports. Bodies are compared exactly, so "Not found"
 * under /api/ and "Not Found" under /assets/ are not interchangeable.
 */
#include "routers/web_ui.hpp"

#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <gtest/gtest.h>

namespace trovella::routers {
namespace {

namespace bhttp = boost::beast::http;
using testing::HttpTestClient;
using testing::TestBackend;

constexpr std::string_view kPage = "<!doctype html><div id=\"root\"></div>";
// The number is the modification time in Unix seconds: 1700000000 comes back in Last-Modified as
// Tue, 14 Nov 2023 22:13:20 GMT. The ETags include their own quotes, as the header carries them.
const state::EmbeddedFile kUi[] = {
    {"assets/app-1.js", "console.log(1)", 1700000000, "\"js1\""},
    {"assets/app-1.css", "body{}", 1700000000, "\"css1\""},
    {"index.html", kPage, 1700000000, "\"page\""},
};

TEST(WebUi, PagesAndApiFallback) {
  TestBackend backend(kUi);
  struct Case {
    std::string target;
    unsigned status;
    std::string body;
  };
  // The API prefix is case-sensitive and needs its trailing slash, so /api and /API/x get the page
  // while /api/ gets a 404. A missing asset must not fall back to the page, nor may a dot segment,
  // plain or percent-encoded, reach index.html.
  const Case cases[] = {
      {"/", 200, std::string(kPage)},
      {"/movies", 200, std::string(kPage)},
      {"/api", 200, std::string(kPage)},
      {"/API/x", 200, std::string(kPage)},
      {"/settings?tab=storage", 200, std::string(kPage)},
      {"/api/", 404, R"({"detail":"Not found"})"},
      {"/api/nope", 404, R"({"detail":"Not found"})"},
      {"/api/settings/", 404, R"({"detail":"Not found"})"},
      {"/api/health", 200, R"({"status":"ok"})"},
      {"/assets/missing.js", 404, R"({"detail":"Not Found"})"},
      {"/assets/%2e%2e/index.html", 404, R"({"detail":"Not Found"})"},
      {"/assets/../index.html", 404, R"({"detail":"Not Found"})"},
      {"/assets/", 404, R"({"detail":"Not Found"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    auto response = testing::get(backend.port(), c.target);
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response.body(), c.body);
  }
  EXPECT_EQ(testing::get(backend.port(), "/shows")[bhttp::field::content_type],
            "text/html; charset=utf-8");

  // With the page embedded, this path refuses POST with 405; without it, the same request is a
  // 404, as the last test checks.
  auto refused = testing::post(backend.port(), "/api/nope", "{}");
  EXPECT_EQ(refused.result_int(), 405);
  EXPECT_EQ(refused.body(), R"({"detail":"Method Not Allowed"})");
  EXPECT_EQ(refused[bhttp::field::allow], "GET");
  refused = testing::post(backend.port(), "/assets/app-1.js", "{}");
  EXPECT_EQ(refused.result_int(), 405);
  EXPECT_EQ(refused[bhttp::field::allow], "GET, HEAD");
}

TEST(WebUi, AssetsCarryValidatorsAndAnswerConditionalRequests) {
  TestBackend backend(kUi);
  HttpTestClient client(backend.port());
  auto script = client.get("/assets/app-1.js");
  EXPECT_EQ(script.result_int(), 200);
  EXPECT_EQ(script.body(), "console.log(1)");
  EXPECT_EQ(script[bhttp::field::content_type], "text/javascript; charset=utf-8");
  EXPECT_EQ(script[bhttp::field::etag], "\"js1\"");
  EXPECT_EQ(script[bhttp::field::last_modified], "Tue, 14 Nov 2023 22:13:20 GMT");
  EXPECT_EQ(client.get("/assets/app-1.css")[bhttp::field::content_type], "text/css; charset=utf-8");

  struct Case {
    std::string header;
    std::string value;
    unsigned status;
  };
  // If-None-Match may list several tags, and a W/ prefix still matches. Dates compare by the
  // second: 22:13:19 is one second before the file's time, so the body is sent again. An
  // unreadable date is ignored.
  const Case cases[] = {
      {"If-None-Match", "\"js1\"", 304},
      {"If-None-Match", "\"old\", W/\"js1\"", 304},
      {"If-None-Match", "\"old\"", 200},
      {"If-Modified-Since", "Tue, 14 Nov 2023 22:13:20 GMT", 304},
      {"If-Modified-Since", "Wed, 15 Nov 2023 00:00:00 GMT", 304},
      {"If-Modified-Since", "Tue, 14 Nov 2023 22:13:19 GMT", 200},
      {"If-Modified-Since", "yesterday", 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.header + ": " + c.value);
    auto response = client.get("/assets/app-1.js", {{c.header, c.value}});
    EXPECT_EQ(response.result_int(), c.status);
    EXPECT_EQ(response.body().empty(), c.status == 304);
  }

  http::Request head{http::Verb::head, "/assets/app-1.js", 11};
  auto headers_only = client.send(head);
  EXPECT_EQ(headers_only.result_int(), 200);
  // A HEAD answer announces the length GET would send: "console.log(1)" is 14 bytes.
  EXPECT_EQ(headers_only[bhttp::field::content_length], "14");
}

TEST(WebUi, WithoutUiOnlyTheApiAnswers) {
  TestBackend backend;
  EXPECT_EQ(testing::get(backend.port(), "/api/health").body(), R"({"status":"ok"})");
  // Here /api/ answers "Not Found", unlike the "Not found" it gives when the page is embedded.
  for (std::string target : {"/", "/movies", "/api/", "/assets/app-1.js"}) {
    auto response = testing::get(backend.port(), target);
    EXPECT_EQ(response.result_int(), 404) << target;
    EXPECT_EQ(response.body(), R"({"detail":"Not Found"})") << target;
  }
  EXPECT_EQ(testing::post(backend.port(), "/api/nope", "{}").result_int(), 404);
}

}  // namespace
}  // namespace trovella::routers
