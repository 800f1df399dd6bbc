// The record reader on what clients send: request bodies, query strings and
// path parameters read into the routes' own records, as the routes read
// them, and the JSON answers of the media servers read into theirs.
//
// Input: one byte choosing the case (its value modulo 8, so that the digits
// '0' to '7' name them in the seeds), then
//   0-3  body: a Content-Type line (empty: no such header), then the body;
//   4-5  query: the query string as sent, percent-escapes and all;
//   6    path: the episode list's path parameter as sent;
//   7    a media server's answer: one movie object of Radarr's list.
// Checks: a record read is written back as valid UTF-8 JSON, and a body
// record reads back from what was written as the same record; a refusal is a
// 422 of the documented shape, valid UTF-8 JSON; nothing else is thrown.
#include "fuzz/answer_checks.hpp"

#include "config/app_config.hpp"
#include "config/config_store.hpp"
#include "http/request_context.hpp"
#include "http/router.hpp"
#include "main/routes.hpp"
#include "routers/client_call.hpp"
#include "routers/connection_tests.hpp"
#include "routers/shows.hpp"
#include "routers/storage.hpp"
#include "services/answer_reader.hpp"
#include "services/copy_service.hpp"
#include "services/queue_items.hpp"
#include "services/radarr.hpp"
#include "state/app_state.hpp"
#include "testing/temp_dir.hpp"

#include <boost/beast/http/field.hpp>
#include <boost/json/serialize.hpp>
#include <boost/url/parse.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace trovella::fuzz {
namespace {

namespace json = boost::json;
using http::Status;

// What a RequestContext refers to; the readers never touch it.
struct Backend {
  testing::TempDir dir;
  config::ConfigStore config_store{dir / "config.json", config::SecretBox(dir / "secret.key")};
  services::CopyService copy_service;
  state::AppState app{config_store, {}, copy_service};
  http::Router router{main::backend_routes(false)};
};

Backend& backend() {
  static Backend instance;
  return instance;
}

// Reads a T with `read`; checks what comes out, either way.
template <class T, class Read>
void check_read(Read read, bool round_trip) {
  T record;
  try {
    record = read();
  } catch (const records::ValidationError& e) {
    http::Response refusal = http::validation_response(e.problems());
    require(refusal.result() == Status::unprocessable_entity, "a refusal is not a 422");
    check_response(refusal, refusal.body().view());
    return;
  }
  http::Response answer = http::json_response(Status::ok, record);
  check_response(answer, answer.body().view());
  json::value written = parse_json_text(answer.body().view());
  if (!round_trip) return;
  try {
    T again = records::read<T>(written, {"body"});
    require(records::json_text(again) == records::json_text(record),
            "a record reads back as another", answer.body().view());
  } catch (const records::ValidationError&) {
    fail("a record written is refused when read back", answer.body().view());
  }
}

template <class T>
void check_body(std::string_view input) {
  auto line_end = input.find('\n');
  std::string_view content_type = input.substr(0, line_end);
  std::string_view body = line_end == std::string_view::npos ? "" : input.substr(line_end + 1);
  http::Request request{http::Verb::post, "/api/fuzz", 11};
  if (!content_type.empty()) request.set(boost::beast::http::field::content_type, content_type);
  request.body() = std::string(body);
  http::RequestContext context{request, {}, {}, backend().app};
  check_read<T>([&] { return context.body<T>(); }, true);
}

template <class T>
void check_query(std::string_view query) {
  std::string target = "/api/fuzz?" + std::string(query);
  auto parsed = boost::urls::parse_origin_form(target);
  if (!parsed) return;  // the server refuses it with 400 before any route
  http::Request request{http::Verb::get, target, 11};
  http::RequestContext context{request, *parsed, {}, backend().app};
  check_read<T>([&] { return context.query<T>(); }, false);
}

void check_series_path(std::string_view segment) {
  std::string target = "/api/shows/" + std::string(segment) + "/episodes";
  auto parsed = boost::urls::parse_origin_form(target);
  if (!parsed) return;
  auto lookup = backend().router.find(http::Verb::get, parsed->path());
  auto* match = std::get_if<http::RouteMatch>(&lookup);
  if (!match || match->route->pattern != "/api/shows/{series_id}/episodes") return;
  http::Request request{http::Verb::get, target, 11};
  http::RequestContext context{request, *parsed, match->params, backend().app};
  check_read<routers::SeriesPath>([&] { return context.path<routers::SeriesPath>(); }, false);
}

void check_answer(std::string_view text) {
  boost::system::error_code ec;
  json::value movie = json::parse(text, ec);
  if (ec) return;
  try {
    services::RadarrMovie read = services::read_answer<services::RadarrMovie>(movie, {0});
    http::Response answer = http::json_response(Status::ok, read);
    check_response(answer, answer.body().view());
  } catch (const services::MalformedAnswer&) {
  }
}

}  // namespace
}  // namespace trovella::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella;
  if (size == 0) return 0;
  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 8) {
    case 0: fuzz::check_body<config::AppConfig>(rest); break;
    case 1: fuzz::check_body<services::QueueStartRequest>(rest); break;
    case 2: fuzz::check_body<routers::RadarrTestRequest>(rest); break;
    case 3: fuzz::check_body<routers::PlexTestRequest>(rest); break;
    case 4: fuzz::check_query<routers::RefreshQuery>(rest); break;
    case 5: fuzz::check_query<routers::PathQuery>(rest); break;
    case 6: fuzz::check_series_path(rest); break;
    case 7: fuzz::check_answer(rest); break;
  }
  return 0;
}
