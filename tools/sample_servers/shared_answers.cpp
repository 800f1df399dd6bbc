/*
 * Turns sample data into HTTP answers and wraps plain functions into handlers that a SampleServer
 * can call. A request to an api_key_server handler loses its URL base, may be answered as a
 * poster, must then show the API key, and only after that reaches the common paths or the caller's
 * answer_path. kept_by and kept_per_origin store what a writer returns, by key. Those stored
 * answers are the only state that changes, and they have no lock, which relies on the server
 * calling its handler on one thread.
 */
#include "sample_servers/shared_answers.hpp"

#include <boost/json/serialize.hpp>
#include <fmt/format.h>

#include <charconv>
#include <map>
#include <memory>

namespace trovella::sample {

namespace json = boost::json;

// Other bytes pass unchanged, so UTF-8 stays whole; an apostrophe passes too, so an attribute
// value must stand in double quotes.
std::string xml_escape(std::string_view text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      default: out += c;
    }
  }
  return out;
}

namespace {

json::object system_status(std::string_view app_name, std::string_view url_base) {
  return {
      {"appName", app_name},
      {"instanceName", app_name},
      {"version", app_name == "Radarr" ? "5.3.6.8612" : "4.0.2.1183"},
      {"buildTime", "2024-02-10T12:00:00Z"},
      {"isDebug", false},
      {"isProduction", true},
      {"isAdmin", false},
      {"isUserInteractive", false},
      {"startupPath", "/app/bin"},
      {"appData", "/config"},
      {"osName", "ubuntu"},
      {"osVersion", "22.04"},
      {"isNetCore", true},
      {"isLinux", true},
      {"isOsx", false},
      {"isWindows", false},
      {"isDocker", true},
      {"mode", "console"},
      {"branch", "main"},
      {"authentication", "forms"},
      {"sqliteVersion", "3.44.2"},
      {"migrationVersion", 230},
      {"urlBase", url_base},
      {"runtimeVersion", "6.0.26"},
      {"runtimeName", ".NET"},
      {"startTime", "2024-03-01T08:00:00Z"},
      {"packageUpdateMechanism", "docker"},
  };
}

std::optional<std::int64_t> poster_id(std::string_view path) {
  // /MediaCover/{id}/poster.svg
  constexpr std::string_view prefix = "/MediaCover/", suffix = "/poster.svg";
  if (!path.starts_with(prefix) || !path.ends_with(suffix)) return std::nullopt;
  // The prefix and suffix can share a slash: for "/MediaCover/poster.svg" the count wraps round,
  // substr clamps it to "poster.svg", and parse_id turns that down.
  return parse_id(path.substr(prefix.size(), path.size() - prefix.size() - suffix.size()));
}

}  // namespace

std::optional<std::int64_t> parse_id(std::string_view digits) {
  std::int64_t id = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), id);
  // Both checks are needed: ec catches empty text and overflow, while "12a" parses as 12 and is
  // refused only because end stops before the "a".
  if (ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return id;
}

Answer json_answer(const json::value& body, unsigned status) {
  return {status, "application/json; charset=utf-8", json::serialize(body), {}};
}

std::string origin_of(const ReceivedRequest& request) { return "http://" + request.header("Host"); }

Answer poster_answer(std::string_view title, std::int64_t id) {
  // The id picks the hue, so a given item keeps its colour: id 10 gives 470 % 360 = 110.
  std::string svg = fmt::format(
      R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="300" height="450" viewBox="0 0 300 450">)svg"
      R"svg(<rect width="300" height="450" fill="hsl({},40%,28%)"/>)svg"
      R"svg(<text x="150" y="225" font-family="sans-serif" font-size="20" fill="#f4f4f4" )svg"
      R"svg(text-anchor="middle">{}</text></svg>)svg",
      id * 47 % 360, xml_escape(title));
  return {200, "image/svg+xml", std::move(svg), {}};
}

SampleServer::Handler kept_by(std::function<std::string(const ReceivedRequest&)> key_of,
                              SampleServer::Handler write) {
  // Held by shared_ptr because std::function copies its target: all copies of the handler then use
  // one map. Entries are never removed, so the number of distinct keys bounds its size.
  auto kept = std::make_shared<std::map<std::string, Answer>>();
  return [kept, key_of = std::move(key_of), write = std::move(write)](const ReceivedRequest& request) {
    auto [answer, fresh] = kept->try_emplace(key_of(request));
    if (fresh) answer->second = write(request);
    return answer->second;
  };
}

SampleServer::Handler kept_per_origin(std::function<Answer(const std::string& origin)> write) {
  // origin_of gives both the key and the argument, so a kept answer always names the origin it is
  // stored under.
  return kept_by(origin_of, [write = std::move(write)](const ReceivedRequest& request) {
    return write(origin_of(request));
  });
}

json::array tags_json(const std::vector<SampleTag>& tags) {
  json::array list;
  for (const SampleTag& tag : tags) list.push_back(json::object{{"label", tag.label}, {"id", tag.id}});
  return list;
}

std::string date_in(int year, std::int64_t salt) {
  // The day stops at 28 so that it exists in every month; salt must not be negative. Year 2020
  // with salt 14 gives 2020-03-15.
  return fmt::format("{}-{:02}-{:02}T00:00:00Z", year, salt % 12 + 1, salt % 28 + 1);
}

SampleServer::Handler api_key_server(std::string app_name, std::string api_key, std::string url_base,
                                     std::vector<SampleTag> tags,
                                     std::function<std::optional<Answer>(std::int64_t id)> poster,
                                     PathAnswer answer_path) {
  return [=](const ReceivedRequest& request) -> Answer {
    if (!request.path.starts_with(url_base))
      return json_answer(json::object{{"message", "NotFound"}}, 404);
    std::string_view path = std::string_view(request.path).substr(url_base.size());
    // Posters come before the key check, so an image can be loaded by its address alone. An id
    // without a poster ends here with 404 and never reaches answer_path.
    if (auto id = poster_id(path)) {
      if (auto image = poster(*id)) return *image;
      return {404, "", "", {}};
    }
    std::string key = request.header("X-Api-Key");
    // The query parameter counts only when the header is missing or empty; a wrong header is not
    // rescued by a right parameter.
    if (key.empty()) key = request.param("apikey");
    if (key != api_key) return {401, "", "", {}};
    if (path == "/api/v3/system/status") return json_answer(system_status(app_name, url_base));
    if (path == "/api/v3/tag") return json_answer(tags_json(tags));
    if (auto answer = answer_path(path, request)) return *answer;
    return json_answer(json::object{{"message", "NotFound"}}, 404);
  };
}

}  // namespace trovella::sample
