// Pieces that the sample Radarr, Sonarr and Plex answers share.
#ifndef TROVELLA_TOOLS_SHARED_ANSWERS_HPP
#define TROVELLA_TOOLS_SHARED_ANSWERS_HPP

#include "sample_servers/sample_library.hpp"
#include "sample_servers/sample_server.hpp"

#include <boost/json/value.hpp>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::sample {

std::string xml_escape(std::string_view text);

Answer json_answer(const boost::json::value& body, unsigned status = 200);

// An item id written in full in a path or a query parameter.
std::optional<std::int64_t> parse_id(std::string_view digits);

// "http://" + the Host the client asked for: where the items' posters are.
std::string origin_of(const ReceivedRequest& request);

// A poster image of the item's title, drawn as SVG.
Answer poster_answer(std::string_view title, std::int64_t id);

// `write(request)` once for each key that `key_of` gives a request, the
// answer kept for later requests with that key: a large library takes a
// while to write, and so the time a client waits is mostly its own.
SampleServer::Handler kept_by(std::function<std::string(const ReceivedRequest&)> key_of,
                              SampleServer::Handler write);

// `write(origin)` once per origin: only the poster addresses in a list,
// which name the origin, differ.
SampleServer::Handler kept_per_origin(std::function<Answer(const std::string& origin)> write);

boost::json::array tags_json(const std::vector<SampleTag>& tags);

// A date in the year given, as the servers write dates.
std::string date_in(int year, std::int64_t salt);

// The common answers of an API-key server: the key check (401), the URL base,
// system/status, the tags and the posters. `answer_path` gets the path below
// the URL base and answers what is the server's own, or nothing (404).
using PathAnswer = std::function<std::optional<Answer>(std::string_view path, const ReceivedRequest&)>;
SampleServer::Handler api_key_server(std::string app_name, std::string api_key, std::string url_base,
                                     std::vector<SampleTag> tags,
                                     std::function<std::optional<Answer>(std::int64_t id)> poster,
                                     PathAnswer answer_path);

}  // namespace trovella::sample

#endif
