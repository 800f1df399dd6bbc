/*
 * Serves a health answer and the UI from files held in memory. An asset is looked up by its full
 * name and sent with an ETag and a modification date; when the request brings either back and it
 * still fits, the answer is 304 without a body. Other paths get index.html, so the client-side
 * navigation can take over. get_page relies on that file being present, which has_page tells
 * beforehand.
 */
#include "routers/web_ui.hpp"

#include "state/app_state.hpp"

#include <boost/describe/class.hpp>
#include <fmt/chrono.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

namespace trovella::routers {

namespace bhttp = boost::beast::http;

namespace {

// Serialised as {"status": "ok"}: the description below makes the member's name the JSON key.
struct HealthStatus {
  std::string status = "ok";
};
BOOST_DESCRIBE_STRUCT(HealthStatus, (), (status))

constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

// Formats seconds since 1970 in UTC. Clients send this text back in If-Modified-Since, so
// parse_http_date must be able to read it.
std::string http_date(std::int64_t seconds) {
  return fmt::format("{:%a, %d %b %Y %H:%M:%S} GMT", fmt::gmtime(static_cast<std::time_t>(seconds)));
}

// Reads an HTTP date such as "Sun, 06 Nov 1994 08:49:37 GMT".
std::optional<std::int64_t> parse_http_date(std::string_view text) {
  auto comma = text.find(", ");
  // The comma, a blank and the 24 characters of "06 Nov 1994 08:49:37 GMT" make 26. Checking the
  // length first keeps the fixed offsets below inside the text.
  if (comma == std::string_view::npos || text.size() < comma + 26) return std::nullopt;
  text.remove_prefix(comma + 2);
  // Reads digits only, so a sign, a blank or a letter in the field makes the whole date
  // unreadable.
  auto number = [&](std::size_t at, std::size_t length) -> std::optional<int> {
    int value = 0;
    for (char c : text.substr(at, length)) {
      if (c < '0' || c > '9') return std::nullopt;
      value = value * 10 + (c - '0');
    }
    return value;
  };
  auto month = std::find(kMonths.begin(), kMonths.end(), text.substr(3, 3));
  auto day = number(0, 2), year = number(7, 4), hour = number(12, 2), minute = number(15, 2),
       second = number(18, 2);
  if (month == kMonths.end() || !day || !year || !hour || !minute || !second) return std::nullopt;
  using namespace std::chrono;
  // Months count from 1 here but from 0 in the array: Nov is at index 10 and becomes 11.
  year_month_day date{std::chrono::year(*year),
                      std::chrono::month(static_cast<unsigned>(month - kMonths.begin() + 1)),
                      std::chrono::day(static_cast<unsigned>(*day))};
  // Turns away days the calendar lacks, such as 31 Feb.
  if (!date.ok()) return std::nullopt;
  // For the date above: 9075 days are 784080000 seconds, and 08:49:37 adds 31777, giving
  // 784111777.
  return sys_days(date).time_since_epoch() / 1s + *hour * 3600 + *minute * 60 + *second;
}

// Whether an If-None-Match list names `etag`, quotes included. For W/"a", "b" and the tag "b" the
// first item is reduced to "a" and passed over, and the second matches once its blank is trimmed.
bool etag_listed(std::string_view list, std::string_view etag) {
  while (!list.empty()) {
    auto comma = list.find(',');
    std::string_view item = list.substr(0, comma);
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
    // An item of blanks alone finds no other character; the min then cuts it to nothing instead of
    // running past its end.
    item.remove_prefix(std::min(item.find_first_not_of(' '), item.size()));
    item = item.substr(0, item.find_last_not_of(' ') + 1);
    // The weak mark is dropped because If-None-Match compares weakly: W/"a" matches "a".
    if (item.starts_with("W/")) item.remove_prefix(2);
    if (item == "*" || item == etag) return true;
  }
  return false;
}

// A conditional request that the client's copy satisfies.
bool not_modified(const http::Request& request, const state::EmbeddedFile& file) {
  // If-None-Match decides alone when present; the date is not consulted even if no tag matches, as
  // HTTP requires.
  if (auto match = request.find(bhttp::field::if_none_match); match != request.end())
    return etag_listed(match->value(), file.etag);
  if (auto since = request.find(bhttp::field::if_modified_since); since != request.end()) {
    auto time = parse_http_date(since->value());
    // An unreadable date counts as no condition, so the file is sent in full. Equal times mean
    // unchanged.
    return time && file.modified <= *time;
  }
  return false;
}

// Finds an exact name, or null. The pointer refers into `files` and is valid only as long as they
// are.
const state::EmbeddedFile* find_file(std::span<const state::EmbeddedFile> files,
                                     std::string_view name) {
  for (const auto& file : files)
    if (file.name == name) return &file;
  return nullptr;
}

}  // namespace

bool has_page(std::span<const state::EmbeddedFile> ui_files) {
  return find_file(ui_files, "index.html") != nullptr;
}

std::string_view media_type(std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kTypes[] = {
      {".js", "text/javascript; charset=utf-8"}, {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},       {".html", "text/html; charset=utf-8"},
      {".json", "application/json"},             {".map", "application/json"},
      {".svg", "image/svg+xml"},                 {".png", "image/png"},
      {".jpg", "image/jpeg"},                    {".webp", "image/webp"},
      {".ico", "image/x-icon"},                  {".woff2", "font/woff2"},
      {".woff", "font/woff"},                    {".txt", "text/plain; charset=utf-8"},
  };
  // Letter case matters: logo.PNG falls through to the general type. For app.js.map only the end
  // counts, giving application/json.
  for (const auto& [extension, type] : kTypes)
    if (name.ends_with(extension)) return type;
  return "application/octet-stream";
}

http::Response health(http::RequestContext&) {
  return http::json_response(http::Status::ok, HealthStatus{});
}

http::Response get_asset(http::RequestContext& context) {
  // Embedded names include the assets/ prefix, which the path parameter lacks. The lookup compares
  // names in memory and opens nothing on disk.
  const state::EmbeddedFile* file =
      find_file(context.app.ui_files, "assets/" + context.path_params.at(0).second);
  if (!file) return http::detail_response(http::Status::not_found, "Not Found");

  http::Response response{http::Status::ok, 11};
  // Both validators are set before the condition is tested, so a 304 carries them too.
  response.set(bhttp::field::etag, file->etag);
  response.set(bhttp::field::last_modified, http_date(file->modified));
  if (not_modified(context.request, *file)) {
    response.result(http::Status::not_modified);
    return response;
  }
  response.set(bhttp::field::content_type, media_type(file->name));
  // HEAD announces the length that GET would send but leaves the body empty; prepare_payload would
  // derive the length from that empty body and set 0.
  if (context.request.method() == http::Verb::head) {
    response.content_length(file->content.size());
  } else {
    response.body() = std::string(file->content);
    response.prepare_payload();
  }
  return response;
}

http::Response get_page(http::RequestContext& context) {
  // An unknown API path gets a JSON 404, so that a caller expecting data is not handed the HTML
  // page with status 200.
  if (context.path_params.at(0).second.starts_with("api/"))
    return http::detail_response(http::Status::not_found, "Not found");
  // Not checked for null: this route may only be in use when has_page was true for the same files.
  const state::EmbeddedFile* page = find_file(context.app.ui_files, "index.html");
  return http::text_response(http::Status::ok, std::string(page->content), media_type(page->name));
}

}  // namespace trovella::routers
