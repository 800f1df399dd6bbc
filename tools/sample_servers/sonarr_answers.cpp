// The sample Sonarr: GET /api/v3/series and /api/v3/episode, plus what
// shared_answers gives.
#include "sample_servers/sample_answers.hpp"
#include "sample_servers/shared_answers.hpp"

#include <boost/json.hpp>

namespace trovella::sample {

namespace json = boost::json;

namespace {

// The poster's remoteUrl starts with the origin the client used, which ties the whole series list
// to that origin. A series without a poster has no poster entry at all, so clients must look
// entries up by coverType, not by position.
json::array images(const SampleSeries& series, const std::string& origin) {
  std::string id = std::to_string(series.id);
  json::array list{
      json::object{{"coverType", "banner"}, {"url", "/MediaCover/" + id + "/banner.jpg"},
                   {"remoteUrl", "https://artworks.thetvdb.com/banners/graphical/" + id + "-g.jpg"}}};
  if (series.has_poster)
    list.push_back(json::object{{"coverType", "poster"}, {"url", "/MediaCover/" + id + "/poster.jpg"},
                                {"remoteUrl", origin + series.poster_url()}});
  list.push_back(json::object{{"coverType", "fanart"}, {"url", "/MediaCover/" + id + "/fanart.jpg"},
                              {"remoteUrl", "https://artworks.thetvdb.com/banners/fanart/original/" + id + "-1.jpg"}});
  return list;
}

// Multiplying by 100.0 first keeps the division in floating point: 3 files of 8 episodes give
// 37.5. A season without episodes gets 0.0 instead of a division by zero. The salt for
// previousAiring is the series id plus the season, so series 5, season 2 gives 2020-08-08.
json::object season_statistics(const SampleSeries& series, int season) {
  int files = series.file_count(season);
  int episodes = series.episode_count(season);
  return {{"previousAiring", date_in(2020, series.id + season)},
          {"episodeFileCount", files},
          {"episodeCount", episodes},
          {"totalEpisodeCount", episodes},
          {"sizeOnDisk", series.size_on_disk(season)},
          {"releaseGroups", json::array{"SAMPLE"}},
          {"percentOfEpisodes", episodes ? 100.0 * files / episodes : 0.0}};
}

// Values the library does not hold are derived from the id, so they are the same on every run: an
// id divisible by 3, such as 6, is ended and any other is continuing. The seasons are built first
// because the loop also sums the totals that the series' own statistics need.
json::object series_object(const SampleSeries& series, const LibraryOptions& options,
                           const std::string& origin) {
  json::array seasons;
  int files = 0, episodes = 0;
  for (int season : series.seasons) {
    json::object entry{{"seasonNumber", season}, {"monitored", season != 0}};
    // Sonarr sends null statistics for some seasons without files.
    bool null_statistics = series.file_count(season) == 0 && (series.id + season) % 2 == 0;
    // With no files, series 5 gets null for season 1 (5 + 1 is even) but an object with a file
    // count of 0 for season 2 (7 is odd). Clients thus meet both forms. Both branches are made a
    // json::value because the conditional needs one common type.
    entry["statistics"] = null_statistics ? json::value() : json::value(season_statistics(series, season));
    seasons.push_back(std::move(entry));
    // Summed outside the choice above, so a season whose statistics are null still adds its
    // episodes to the series' totals and lowers percentOfEpisodes.
    files += series.file_count(season);
    episodes += series.episode_count(season);
  }
  json::object object{
      {"title", series.title},
      {"alternateTitles", json::array{}},
      {"sortTitle", series.title},
      {"status", series.id % 3 ? "continuing" : "ended"},
      {"ended", series.id % 3 == 0},
      {"overview", "A sample series that exists only on this server."},
      {"airTime", "21:00"},
      {"images", images(series, origin)},
      {"originalLanguage", {{"id", 1}, {"name", "English"}}},
      {"seasons", std::move(seasons)},
      {"path", series.folder},
      {"qualityProfileId", 1},
      {"languageProfileId", 1},
      {"seasonFolder", true},
      {"monitored", true},
      {"useSceneNumbering", false},
      {"tvdbId", series.tvdb_id},
      {"tvRageId", 0},
      {"tvMazeId", series.id * 3},
      {"seriesType", "standard"},
      {"cleanTitle", series.title},
      {"imdbId", series.imdb_id},
      {"titleSlug", series.title},
      {"rootFolderPath", options.tv_root},
      {"certification", "TV-14"},
      {"genres", json::value_from(series.genres)},
      {"tags", json::value_from(series.tags)},
      {"added", date_in(2021, series.id)},
      {"ratings", {{"votes", 200 + series.id}, {"value", 8.1}}},
      {"statistics",
       {{"seasonCount", series.seasons.size()},
        {"episodeFileCount", files},
        {"episodeCount", episodes},
        {"totalEpisodeCount", episodes},
        {"sizeOnDisk", series.size_on_disk()},
        {"releaseGroups", json::array{"SAMPLE"}},
        {"percentOfEpisodes", episodes ? 100.0 * files / episodes : 0.0}}},
      {"id", series.id},
  };
  // Without a year both keys are left out, not set to null, since firstAired is derived from the
  // year.
  if (series.year) {
    object["year"] = *series.year;
    object["firstAired"] = date_in(*series.year, series.id);
  }
  // An unknown network leaves the key out. For an unknown runtime below, an odd id gives null and
  // an even id no key.
  if (series.network) object["network"] = *series.network;
  // A missing runtime is sometimes null, sometimes absent.
  if (series.runtime)
    object["runtime"] = *series.runtime;
  else if (series.id % 2)
    object["runtime"] = nullptr;
  return object;
}

// The episode's id doubles as its file's id, and 0 stands for no file. airDate is the first ten
// characters of airDateUtc, so the two always agree: in a series without a year, which falls back
// to 2015, episode 3 gets 2015-04-04.
json::object episode_object(const SampleSeries& series, const SampleEpisode& episode) {
  json::object object{
      {"seriesId", series.id},
      {"tvdbId", series.tvdb_id * 100 + episode.id},
      {"episodeFileId", episode.has_file ? episode.id : 0},
      {"seasonNumber", episode.season},
      {"episodeNumber", episode.number},
      {"airDate", date_in(series.year.value_or(2015), episode.id).substr(0, 10)},
      {"airDateUtc", date_in(series.year.value_or(2015), episode.id)},
      {"overview", "An episode of a sample series."},
      {"hasFile", episode.has_file},
      {"monitored", true},
      {"unverifiedSceneNumbering", false},
      {"id", episode.id},
  };
  // An empty title leaves the key out, so a client has to cope with an episode that has no title.
  if (!episode.title.empty()) object["title"] = episode.title;
  if (episode.runtime) object["runtime"] = *episode.runtime;
  // Season 0 episodes get no absolute number.
  if (episode.season > 0) object["absoluteEpisodeNumber"] = episode.number;
  // Tests the same flag as episodeFileId above, so a nonzero id there always comes with this
  // object, and the object's own id equals it.
  if (episode.has_file) {
    object["episodeFile"] = json::object{
        {"seriesId", series.id},
        {"seasonNumber", episode.season},
        {"relativePath", episode.file_name},
        {"path", series.folder + "/" + episode.file_name},
        {"size", episode.file_size},
        {"dateAdded", date_in(2023, episode.id)},
        {"releaseGroup", "SAMPLE"},
        {"languages", json::array{json::object{{"id", 1}, {"name", "English"}}}},
        {"quality", {{"quality", {{"id", 3}, {"name", "WEBDL-1080p"}, {"source", "web"}, {"resolution", 1080}}},
                     {"revision", {{"version", 1}, {"real", 0}, {"isRepack", false}}}}},
        {"customFormats", json::array{}},
        {"mediaInfo", {{"audioChannels", 2}, {"audioCodec", "AAC"}, {"videoCodec", "h264"}, {"resolution", "1920x1080"}}},
        {"qualityCutoffNotMet", false},
        {"id", episode.id}};
  }
  return object;
}

// Every path returns an answer, so api_key_server never falls through to its own 404 here. The
// list is written anew for each request, unlike the series list.
std::optional<Answer> episodes(const SampleLibrary& library, const ReceivedRequest& request) {
  auto series_id = request.query.find("seriesId");
  if (series_id == request.query.end())
    return json_answer(json::object{{"message", "seriesId or episodeIds must be provided"}}, 400);
  const std::string& text = series_id->second;
  std::optional<std::int64_t> id = parse_id(text);
  for (const SampleSeries& series : library.series) {
    // When the text is not a number, id is empty and differs from every series id, so the loop
    // skips them all and the 404 below quotes the text as it was sent.
    if (series.id != id) continue;
    json::array list;
    for (const SampleEpisode& episode : series.episodes) list.push_back(episode_object(series, episode));
    return json_answer(list);
  }
  return json_answer(json::object{{"message", "Series with ID " + text + " does not exist"}}, 404);
}

}  // namespace

SampleServer::Handler sonarr_handler(std::shared_ptr<const SampleLibrary> library,
                                     std::string api_key, std::string url_base) {
  // The lambdas here each hold the library by shared_ptr, so it lives as long as the handler does,
  // even if the caller lets go of it.
  auto poster = [library](std::int64_t id) -> std::optional<Answer> {
    for (const SampleSeries& series : library->series)
      if (series.id == id && series.has_poster) return poster_answer(series.title, id);
    return std::nullopt;
  };
  // The library is const, so a kept list cannot become outdated.
  auto series_list = kept_per_origin([library](const std::string& origin) {
    json::array list;
    for (const SampleSeries& series : library->series)
      list.push_back(series_object(series, library->options, origin));
    return json_answer(list);
  });
  // Copying series_list into this lambda still leaves one store of kept lists, because the copies
  // share it.
  auto answer = [library, series_list](std::string_view path, const ReceivedRequest& request) -> std::optional<Answer> {
    if (path == "/api/v3/episode") return episodes(*library, request);
    // Returning nothing hands the path back to api_key_server, which answers 404.
    if (path != "/api/v3/series") return std::nullopt;
    return series_list(request);
  };
  return api_key_server("Sonarr", std::move(api_key), std::move(url_base), library->series_tags,
                        poster, answer);
}

}  // namespace trovella::sample
