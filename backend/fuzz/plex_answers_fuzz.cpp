// The Plex client on the XML a Plex Media Server answers, through the route
// GET /api/plex/watched: the backend runs in-process with its settings
// pointing at a stand-in Plex on 127.0.0.1 that answers with the input.
//
// Input: four XML answers separated by NUL bytes: the section list, a movie
// section's watched movies, a show section's shows, and its watched
// episodes (a missing one is empty). Every section the list names is
// answered from them by its type of request.
// Checks: the route answers 200 with {"movies": [id...], "episodes":
// [[id, season, episode]...]} in valid UTF-8, each element once.
#include "fuzz/answer_checks.hpp"

#include "sample_servers/sample_server.hpp"
#include "testing/http_test_client.hpp"
#include "testing/test_backend.hpp"

#include <boost/json.hpp>

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

namespace trovella::fuzz {
namespace {

namespace json = boost::json;

class StandInPlex {
 public:
  StandInPlex() : server_([this](const sample::ReceivedRequest& request) { return answer(request); }) {
    server_.set_gzip(false);
  }

  std::uint16_t port() const { return server_.port(); }

  void set_answers(std::string_view input) {
    std::lock_guard lock(mutex_);
    for (std::string& answer : answers_) {
      auto end = input.find('\0');
      answer = std::string(input.substr(0, end));
      input = end == std::string_view::npos ? "" : input.substr(end + 1);
    }
  }

 private:
  enum Answer { sections, movies, shows, episodes };

  sample::Answer answer(const sample::ReceivedRequest& request) {
    std::lock_guard lock(mutex_);
    Answer which = request.path == "/library/sections"       ? sections
                   : request.param("type") == "4"            ? episodes
                   : request.query.contains("viewCount>>")   ? movies
                                                             : shows;
    return {200, "text/xml;charset=utf-8", answers_[which], {}};
  }

  std::mutex mutex_;
  std::array<std::string, 4> answers_;
  sample::SampleServer server_;  // last: its thread ends before the answers go
};

struct Backend {
  Backend() {
    config::AppConfig settings;
    settings.plex = {"127.0.0.1", plex.port(), "fuzz-token"};
    backend.app().config_store.save_config(settings);
  }
  StandInPlex plex;
  testing::TestBackend backend;
};

void check_ids(const json::value& list, std::size_t width, std::string_view text) {
  require(list.is_array(), "a watched list is no list", text);
  std::set<std::string> seen;
  for (const json::value& element : list.get_array()) {
    if (width == 1) {
      require(element.is_int64(), "a watched movie is no integer", text);
    } else {
      const json::array* triple = element.if_array();
      require(triple && triple->size() == width, "a watched episode is no triple", text);
      for (const json::value& number : *triple) require(number.is_int64(), "an episode number is no integer", text);
    }
    require(seen.insert(json::serialize(element)).second, "a watched item comes twice", text);
  }
}

}  // namespace
}  // namespace trovella::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace trovella;
  static fuzz::Backend backend;
  backend.plex.set_answers(std::string_view(reinterpret_cast<const char*>(data), size));
  testing::Answer response = testing::get(backend.backend.port(), "/api/plex/watched");
  fuzz::require(response.result() == http::Status::ok, "the watched state is not answered 200",
                response.body());
  fuzz::check_response(response, response.body());
  boost::json::value answer = fuzz::parse_json_text(response.body());
  const boost::json::object* object = answer.if_object();
  fuzz::require(object && object->size() == 3 && object->contains("movies") &&
                    object->contains("episodes") && object->contains("error"),
                "the watched state is not {\"movies\", \"episodes\", \"error\"}", response.body());
  const boost::json::value& error = object->at("error");
  fuzz::require(error.is_null() || error.is_string(), "the watched state's error is no text", response.body());
  fuzz::check_ids(object->at("movies"), 1, response.body());
  fuzz::check_ids(object->at("episodes"), 3, response.body());
  return 0;
}
