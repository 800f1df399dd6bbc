#include "services/plex_client.hpp"

#include "records/record_reader.hpp"
#include "services/answer_reader.hpp"
#include "services/xml_children_reader.hpp"

#include <fmt/format.h>

#include <array>
#include <map>

namespace trovella::services {

namespace asio = boost::asio;

namespace {

// A section whose items cannot be read; the rest of the section is dropped.
class SectionAbandoned : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// A list that Plex answered with another status than 200.
class NotListed : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// `each` until it abandons the section: what it gathered before stands, once
// the answer has been read to its end.
XmlChildrenReader::Each until_abandoned(XmlChildrenReader::Each each) {
  return [each = std::move(each), abandoned = false](const pugi::xml_node& children) mutable {
    if (abandoned) return;
    try {
      each(children);
    } catch (const SectionAbandoned&) {
      abandoned = true;
    }
  };
}

std::optional<std::string> attribute(const pugi::xml_node& node, const char* name) {
  pugi::xml_attribute found = node.attribute(name);
  if (!found) return std::nullopt;
  return std::string(found.value());
}

// A decimal number where the section cannot do without one.
std::int64_t section_number(std::string_view text, std::string_view what) {
  if (auto number = records::parse_integer(text)) return *number;
  throw SectionAbandoned(fmt::format("{} '{}' is not a number", what, text));
}

// The view count an item's viewCount attribute gives; absent or empty counts as 0.
std::int64_t view_count(std::string_view count) {
  return count.empty() ? 0 : section_number(count, "viewCount");
}

// Whether the attribute name `name` is `wanted`, read no further than the
// first difference: most names differ in their first letter, and measuring
// each one first costs more than the comparisons.
bool is_named(const char* name, std::string_view wanted) {
  for (char c : wanted)
    if (*name++ != c) return false;  // the terminator differs from every letter
  return *name == '\0';
}

// The values of the attributes `names` of `node` ("" for one it lacks; the
// first of a repeated one), found in one pass: items carry many attributes,
// and looking each one up anew is what takes the time in a long history.
template <std::size_t N>
std::array<std::string_view, N> attribute_values(const pugi::xml_node& node,
                                                 const std::array<std::string_view, N>& names) {
  std::array<const char*, N> found{};
  std::size_t missing = N;
  for (pugi::xml_attribute attribute = node.first_attribute(); attribute && missing > 0;
       attribute = attribute.next_attribute()) {
    const char* name = attribute.name();
    for (std::size_t i = 0; i < N; ++i) {
      if (!found[i] && is_named(name, names[i])) {
        found[i] = attribute.value();
        --missing;
        break;
      }
    }
  }
  std::array<std::string_view, N> values;
  for (std::size_t i = 0; i < N; ++i) values[i] = found[i] ? found[i] : "";
  return values;
}

// The number after `scheme` in a Guid id that begins with it ("tmdb://603"),
// every occurrence of the scheme removed; nothing when the rest is no number.
std::optional<std::int64_t> guid_number(std::string_view id, std::string_view scheme) {
  if (!id.starts_with(scheme)) return std::nullopt;
  std::string rest(id);
  for (auto at = rest.find(scheme); at != std::string::npos; at = rest.find(scheme))
    rest.erase(at, scheme.size());
  return records::parse_integer(rest);
}

// An item's own guid as the legacy agents write it,
// "com.plexapp.agents.{agent}://{id}?lang=en": the agent's name and the id
// without the query. Nothing for the other forms ("plex://movie/…",
// "local://…").
struct LegacyGuid {
  std::string_view agent;
  std::string_view id;
};

std::optional<LegacyGuid> legacy_guid(std::string_view guid) {
  constexpr std::string_view kAgents = "com.plexapp.agents.", kSeparator = "://";
  if (!guid.starts_with(kAgents)) return std::nullopt;
  guid.remove_prefix(kAgents.size());
  auto separator = guid.find(kSeparator);
  if (separator == std::string_view::npos) return std::nullopt;
  std::string_view id = guid.substr(separator + kSeparator.size());
  return LegacyGuid{guid.substr(0, separator), id.substr(0, id.find('?'))};
}

// The number that the legacy guid of `agent` holds ("…thetvdb://81189?lang=en");
// nothing for another agent or an id that is no number.
std::optional<std::int64_t> legacy_number(std::string_view guid, std::string_view agent) {
  auto legacy = legacy_guid(guid);
  if (!legacy || legacy->agent != agent) return std::nullopt;
  return records::parse_integer(legacy->id);
}

// TVDB id, season and episode of an episode's legacy guid of TheTVDB's agent,
// "com.plexapp.agents.thetvdb://81189/1/3?lang=en".
std::optional<std::array<std::int64_t, 3>> legacy_episode(std::string_view guid) {
  auto legacy = legacy_guid(guid);
  if (!legacy || legacy->agent != "thetvdb") return std::nullopt;
  std::array<std::int64_t, 3> numbers{};
  std::size_t count = 0;
  for (std::string_view rest = legacy->id;;) {
    auto slash = rest.find('/');
    auto number = records::parse_integer(rest.substr(0, slash));
    if (!number || count == numbers.size()) return std::nullopt;
    numbers[count++] = *number;
    if (slash == std::string_view::npos) break;
    rest.remove_prefix(slash + 1);
  }
  if (count != numbers.size()) return std::nullopt;
  return numbers;
}

bool is_imdb_id(std::string_view id) {
  return id.size() > 2 && id.starts_with("tt") && id.find_first_not_of("0123456789", 2) == std::string_view::npos;
}

// Moves what `from` holds into `to`; a large section usually comes first,
// into an empty set, which takes it whole instead of node by node.
template <class Set>
void add_all(Set& to, Set& from) {
  if (to.empty()) to.swap(from);
  else to.merge(from);
}

const http::QueryParams kWatchedMovies = {{"viewCount>>", "0"}, {"includeGuids", "1"}};
const http::QueryParams kAllShows = {{"includeGuids", "1"}};
const http::QueryParams kWatchedEpisodes = {{"type", "4"}, {"viewCount>>", "0"}};

std::string section_path(const std::string& key) { return "library/sections/" + key + "/all"; }

}  // namespace

PlexClient::PlexClient(asio::any_io_executor executor, std::string_view host, std::int64_t port,
                       std::string token, http::ClientTimeouts timeouts)
    : http_(std::move(executor), fmt::format("http://{}:{}", host, port),
            {{"X-Plex-Token", std::move(token)}, {"Accept", "application/xml"}}, timeouts) {}

asio::awaitable<void> PlexClient::get_list(const std::string& path, const http::QueryParams& query,
                                           XmlChildrenReader::Each each) {
  XmlChildrenReader reader(http_.url(path, query), std::move(each));
  http::ClientResponse response = co_await http_.get(path, query, &reader);
  if (response.status != 200) throw NotListed(status_failure_text(response));
}

asio::awaitable<std::vector<PlexClient::Section>> PlexClient::get_sections() {
  std::vector<Section> sections;
  co_await get_list("library/sections", {}, [&](const pugi::xml_node& children) {
    for (pugi::xml_node directory : children.children("Directory"))
      sections.push_back({attribute(directory, "key"), attribute(directory, "type")});
  });
  co_return sections;
}

asio::awaitable<WatchHistory> PlexClient::get_watched() {
  WatchHistory history;
  std::vector<Section> sections;
  try {
    sections = co_await get_sections();
  } catch (const std::exception& e) {
    history.failure = request_failure_text(e, http_);
    co_return history;
  }
  for (const Section& section : sections) {
    // Each section on its own: a failure drops the rest of that section only.
    try {
      if (section.type == "movie")
        co_await add_watched_movies(section.key.value_or(""), history);
      else if (section.type == "show")
        co_await add_watched_episodes(section.key.value_or(""), history.watched);
    } catch (const std::exception& e) {
      if (history.failure.empty()) history.failure = request_failure_text(e, http_);
    }
  }
  co_return history;
}

asio::awaitable<void> PlexClient::add_watched_movies(const std::string& key, WatchHistory& history) {
  // Gathered aside: a section counts only once its answer is read whole.
  WatchHistory section;
  auto each = [&section](const pugi::xml_node& children) {
    static constexpr std::array<std::string_view, 2> kMovieAttributes = {"viewCount", "guid"};
    for (pugi::xml_node video : children.children("Video")) {
      auto [count, own_guid] = attribute_values(video, kMovieAttributes);
      if (view_count(count) < 1) continue;
      bool has_tmdb_id = false;
      std::string_view imdb_id;
      auto add_tmdb_id = [&](std::int64_t tmdb_id) {
        section.watched.movies.insert(tmdb_id);
        has_tmdb_id = true;
      };
      if (auto legacy = legacy_guid(own_guid)) {
        if (legacy->agent == "themoviedb") {
          if (auto tmdb_id = records::parse_integer(legacy->id)) add_tmdb_id(*tmdb_id);
        } else if (legacy->agent == "imdb") {
          imdb_id = legacy->id;
        }
      }
      for (pugi::xml_node guid : video.children("Guid")) {
        std::string_view id = guid.attribute("id").value();
        if (auto tmdb_id = guid_number(id, "tmdb://"))
          add_tmdb_id(*tmdb_id);
        else if (id.starts_with("imdb://"))
          imdb_id = id.substr(std::string_view("imdb://").size());
      }
      if (!has_tmdb_id && is_imdb_id(imdb_id)) section.imdb_only_movies.emplace(imdb_id);
    }
  };
  co_await get_list(section_path(key), kWatchedMovies, until_abandoned(each));
  add_all(history.watched.movies, section.watched.movies);
  add_all(history.imdb_only_movies, section.imdb_only_movies);
}

asio::awaitable<void> PlexClient::add_watched_episodes(const std::string& key,
                                                       WatchedSets& watched) {
  // Episodes name their show by its rating key; the show list maps that key
  // to the show's TVDB id.
  std::map<std::string, std::int64_t, std::less<>> tvdb_ids;
  auto each_show = [&tvdb_ids](const pugi::xml_node& children) {
    static constexpr std::array<std::string_view, 2> kShowAttributes = {"ratingKey", "guid"};
    for (pugi::xml_node show : children.children("Directory")) {
      auto [rating_key, own_guid] = attribute_values(show, kShowAttributes);
      // A Guid child, which the current agents write, wins over the guid of a
      // legacy agent.
      std::optional<std::int64_t> tvdb_id = legacy_number(own_guid, "thetvdb");
      for (pugi::xml_node guid : show.children("Guid"))
        if (auto id = guid_number(guid.attribute("id").value(), "tvdb://")) tvdb_id = id;
      if (tvdb_id) tvdb_ids[std::string(rating_key)] = *tvdb_id;
    }
  };
  co_await get_list(section_path(key), kAllShows, each_show);

  // Gathered aside: a section counts only once its answers are read whole.
  WatchedSets section;
  auto each_episode = [&](const pugi::xml_node& children) {
    static constexpr std::array<std::string_view, 5> kEpisodeAttributes = {
        "viewCount", "grandparentRatingKey", "parentIndex", "index", "guid"};
    for (pugi::xml_node video : children.children("Video")) {
      auto [count, show_key, season, episode, own_guid] = attribute_values(video, kEpisodeAttributes);
      if (view_count(count) < 1) continue;
      auto show = tvdb_ids.find(show_key);
      if (show != tvdb_ids.end() && show->second != 0) {
        if (season.empty() || episode.empty()) continue;
        section.episodes.insert({show->second, section_number(season, "parentIndex"),
                                 section_number(episode, "index")});
      } else if (auto numbers = legacy_episode(own_guid); numbers && (*numbers)[0] != 0) {
        // The show's id is known only from the episode's own legacy guid.
        section.episodes.insert(*numbers);
      }
    }
  };
  co_await get_list(section_path(key), kWatchedEpisodes, until_abandoned(each_episode));
  add_all(watched.episodes, section.episodes);
}

}  // namespace trovella::services
