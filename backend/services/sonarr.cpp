/*
 * Turns Sonarr's JSON lists into the program's own records, one array element at a time. Private
 * structs name just the members that are read, and `required_members` marks those without which an
 * element is malformed. Both calls pass a local callback to `get_array`, which filters and
 * converts each element, and then check the response's status. Series go straight to the caller's
 * function, whereas episodes are gathered and returned together.
 */
#include "services/sonarr.hpp"

#include "services/answer_reader.hpp"
#include "services/json_array_reader.hpp"

namespace trovella::services {

namespace asio = boost::asio;

namespace {

// The statistics of a series or of a season; each has some of these.
struct Statistics {
  std::int64_t sizeOnDisk = 0;
  std::int64_t episodeFileCount = 0;
  std::int64_t totalEpisodeCount = 0;
};
BOOST_DESCRIBE_STRUCT(Statistics, (), (sizeOnDisk, episodeFileCount, totalEpisodeCount))

struct Season {
  // The only required member: a season without statistics keeps zeros and is then dropped as
  // having no files.
  std::int64_t seasonNumber = 0;
  Statistics statistics;
  static constexpr std::array<std::string_view, 1> required_members{"seasonNumber"};
};
BOOST_DESCRIBE_STRUCT(Season, (), (seasonNumber, statistics))

struct Series {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::int64_t> year;
  std::int64_t tvdbId = 0;
  std::vector<std::string> genres;
  std::string network;
  Statistics statistics;
  std::vector<Image> images;
  std::vector<std::int64_t> tags;
  std::int64_t runtime = 0;
  std::vector<Season> seasons;
  static constexpr std::array<std::string_view, 2> required_members{"id", "title"};
};
BOOST_DESCRIBE_STRUCT(Series, (),
                      (id, title, year, tvdbId, genres, network, statistics, images, tags, runtime,
                       seasons))

struct EpisodeFileCheck {
  // A first, lenient look at an episode: whether it has a file, and how many members its file
  // object holds.
  bool hasFile = false;
  std::optional<records::MemberCount> episodeFile;
};
BOOST_DESCRIBE_STRUCT(EpisodeFileCheck, (), (hasFile, episodeFile))

struct EpisodeFile {
  std::string path;
  std::int64_t size = 0;
  static constexpr std::array<std::string_view, 2> required_members{"path", "size"};
};
BOOST_DESCRIBE_STRUCT(EpisodeFile, (), (path, size))

struct Episode {
  std::int64_t id = 0;
  std::int64_t seriesId = 0;
  std::int64_t seasonNumber = 0;
  std::int64_t episodeNumber = 0;
  std::string title;
  std::int64_t runtime = 0;
  EpisodeFile episodeFile;
  static constexpr std::array<std::string_view, 5> required_members{
      "id", "seriesId", "seasonNumber", "episodeNumber", "episodeFile"};
};
BOOST_DESCRIBE_STRUCT(Episode, (),
                      (id, seriesId, seasonNumber, episodeNumber, title, runtime, episodeFile))

}  // namespace

asio::awaitable<void> SonarrClient::get_series(std::function<void(const SonarrSeries&)> each) {
  // The callback holds a reference to `each`, a parameter kept in the coroutine's frame, so it
  // stays valid across the await.
  auto add = [&each](const ArrayElement& element, std::size_t i) {
    auto series = read_answer<Series>(element, "series", i);
    std::vector<SonarrSeason> seasons;
    for (const Season& season : series.seasons) {
      // Specials (season 0) are never listed.
      if (season.seasonNumber > 0 && season.statistics.episodeFileCount > 0)
        seasons.push_back({season.seasonNumber, season.statistics.episodeFileCount,
                           season.statistics.totalEpisodeCount, season.statistics.sizeOnDisk});
    }
    // A series with files only among its specials, or with none, is not handed on at all. With
    // season 0 holding 3 files and season 1 holding 0, nothing is left.
    if (seasons.empty()) return;
    each({series.id, std::move(series.title), series.year, series.tvdbId, std::move(series.genres),
          std::move(series.network), series.statistics.sizeOnDisk, poster_url(series.images),
          std::move(series.tags), series.runtime, std::move(seasons)});
  };
  http::ClientResponse response = co_await get_array<Series>(http(), "api/v3/series", {}, add);
  response.throw_unless_success();
}

asio::awaitable<std::vector<SonarrEpisode>> SonarrClient::get_episodes(std::int64_t series_id) {
  std::vector<SonarrEpisode> episodes;
  auto add = [&episodes](const ArrayElement& element, std::size_t i) {
    // Read in two steps because Episode requires a path and a size. Entries without a file, with a
    // null file or with an empty object would fail that read, so they are skipped first.
    auto check = read_answer<EpisodeFileCheck>(element, "episodes", i);
    if (!check.hasFile || !check.episodeFile || check.episodeFile->members == 0) return;
    auto episode = read_answer<Episode>(element, "episodes", i);
    episodes.push_back({episode.id, episode.seriesId, episode.seasonNumber, episode.episodeNumber,
                        std::move(episode.title), episode.runtime,
                        std::move(episode.episodeFile.path), episode.episodeFile.size});
  };
  // The file object is asked for inside each episode, as both reads above depend on it.
  http::QueryParams query{{"seriesId", std::to_string(series_id)}, {"includeEpisodeFile", "true"}};
  http::ClientResponse response =
      co_await get_array<EpisodeFileCheck, Episode>(http(), "api/v3/episode", std::move(query), add);
  response.throw_unless_success();
  co_return episodes;
}

}  // namespace trovella::services
