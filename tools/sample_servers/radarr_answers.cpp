// The sample Radarr: GET /api/v3/movie and /api/v3/extrafile, plus what
// shared_answers gives.
#include "sample_servers/sample_answers.hpp"
#include "sample_servers/shared_answers.hpp"

#include <boost/json.hpp>

#include <algorithm>
#include <cctype>
#include <utility>

namespace trovella::sample {

namespace json = boost::json;

namespace {

// Drops spaces and punctuation and lowers the letters, so "The Movie: Part 2" becomes
// "themoviepart2". Bytes with the high bit set are kept, since they are parts of UTF-8 characters;
// dropping them would lose accented letters. A title of punctuation alone gives an empty string.
std::string clean_title(std::string_view title) {
  std::string clean;
  for (char c : title)
    if (std::isalnum(static_cast<unsigned char>(c)) || (c & 0x80)) clean += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return clean;
}

// Lists the fanart in each case and the poster only when the movie has one. The poster's remoteUrl
// starts with the origin, so the result differs with the address a client used, while the url
// fields are the same for all.
json::array images(const SampleMovie& movie, const std::string& origin) {
  json::object fanart{{"coverType", "fanart"},
                      {"url", "/MediaCover/" + std::to_string(movie.id) + "/fanart.jpg"},
                      {"remoteUrl", "https://image.tmdb.org/t/p/original/f" + std::to_string(movie.tmdb_id) + ".jpg"}};
  json::array list;
  // Together with the condition below this adds the fanart exactly once: before the poster when
  // fanart_first is set, after it otherwise, and alone when there is no poster.
  if (movie.fanart_first || !movie.has_poster) list.push_back(fanart);
  if (movie.has_poster)
    list.push_back(json::object{{"coverType", "poster"},
                                {"url", "/MediaCover/" + std::to_string(movie.id) + "/poster.jpg"},
                                {"remoteUrl", origin + movie.poster_url()}});
  if (!movie.fanart_first && movie.has_poster) list.push_back(fanart);
  return list;
}

// The quality's id is spread over 1 to 20 by the movie's id, so movie 45 gets 45 % 20 + 1 = 6. It
// does not depend on the name, so two movies of the same named quality can carry different ids.
json::object quality(const std::string& name, std::int64_t id) {
  return {{"quality", {{"id", id % 20 + 1}, {"name", name}, {"source", "bluray"}, {"resolution", 1080}, {"modifier", "none"}}},
          {"revision", {{"version", 1}, {"real", 0}, {"isRepack", false}}}};
}

// Only the video codec depends on the movie: odd ids give x264, even ones x265. The other fields
// are the same for each file.
json::object media_info(std::int64_t id) {
  return {{"audioBitrate", 1536000}, {"audioChannels", 5.1}, {"audioCodec", "DTS"},
          {"audioLanguages", "eng"}, {"audioStreamCount", 1}, {"videoBitDepth", 8},
          {"videoBitrate", 0}, {"videoCodec", id % 2 ? "x264" : "x265"}, {"videoFps", 23.976},
          {"videoDynamicRange", ""}, {"videoDynamicRangeType", ""}, {"resolution", "1920x1080"},
          {"runTime", "1:52:11"}, {"scanType", "Progressive"}, {"subtitles", "English/Français"}};
}

// The file takes the movie's own id, which must stay equal to the movieFileId that movie_object
// and extra_files give. The languages are written with explicit array and object types because
// Boost.JSON reads a plain braced list of key and value pairs as an object.
json::object movie_file(const SampleMovie& movie) {
  return {{"movieId", movie.id},
          {"relativePath", movie.file_name},
          {"path", movie.file_path()},
          {"size", movie.file_size},
          {"dateAdded", date_in(2023, movie.id)},
          {"sceneName", ""},
          {"releaseGroup", "SAMPLE"},
          {"edition", ""},
          {"languages", json::array{json::object{{"id", 1}, {"name", "English"}}}},
          {"quality", quality(movie.quality, movie.id)},
          {"customFormats", json::array{}},
          {"customFormatScore", 0},
          {"indexerFlags", 0},
          {"mediaInfo", media_info(movie.id)},
          {"originalFilePath", movie.file_name},
          {"qualityCutoffNotMet", false},
          {"id", movie.id}};
}

// Builds one entry of the movie list from the library's data, with fixed values for what the
// library does not hold. The hasFile flag decides four things that must agree: hasFile itself, a
// movieFileId of 0 or the movie's id, a movieFileCount of 0 or 1, and whether movieFile is there.
// The runtime runs from 85 to 144 minutes: movie 130 gets 85 + 130 % 60 = 95.
json::object movie_object(const SampleMovie& movie, const LibraryOptions& options,
                          const std::string& origin) {
  json::object object{
      {"title", movie.title},
      {"originalTitle", movie.title},
      {"originalLanguage", {{"id", 1}, {"name", "English"}}},
      {"alternateTitles", json::array{}},
      {"secondaryYearSourceId", 0},
      {"sortTitle", clean_title(movie.title)},
      {"sizeOnDisk", movie.size_on_disk()},
      {"status", "released"},
      {"overview", "A sample movie that exists only on this server."},
      {"inCinemas", date_in(movie.year, movie.id)},
      {"physicalRelease", date_in(movie.year, movie.id + 3)},
      {"digitalRelease", date_in(movie.year, movie.id + 2)},
      {"images", images(movie, origin)},
      {"website", ""},
      {"year", movie.year},
      {"youTubeTrailerId", ""},
      {"studio", "Sample Pictures"},
      {"path", movie.folder},
      {"qualityProfileId", 1},
      {"hasFile", movie.has_file},
      {"movieFileId", movie.has_file ? movie.id : 0},
      {"monitored", true},
      {"minimumAvailability", "released"},
      {"isAvailable", true},
      {"folderName", movie.folder},
      {"runtime", 85 + movie.id % 60},
      {"cleanTitle", clean_title(movie.title)},
      {"imdbId", movie.imdb_id},
      {"tmdbId", movie.tmdb_id},
      {"titleSlug", std::to_string(movie.tmdb_id)},
      {"rootFolderPath", options.movies_root},
      {"certification", "PG-13"},
      {"genres", json::value_from(movie.genres)},
      {"tags", json::value_from(movie.tags)},
      {"added", date_in(2022, movie.id)},
      {"ratings",
       {{"imdb", {{"votes", 1000 + movie.id}, {"value", 6.5}, {"type", "user"}}},
        {"tmdb", {{"votes", 500 + movie.id}, {"value", 7.1}, {"type", "user"}}}}},
      {"popularity", 12.5},
      {"statistics",
       {{"movieFileCount", movie.has_file ? 1 : 0},
        {"sizeOnDisk", movie.size_on_disk()},
        {"releaseGroups", json::array{"SAMPLE"}}}},
      {"id", movie.id},
  };
  // Movies without a file have no movieFile key at all.
  if (movie.has_file) object["movieFile"] = movie_file(movie);
  return object;
}

// Radarr's extra files of a movie: subtitles first, then metadata, then
// other files, each by path. A subtitle carries its language tags and its
// title, which is left out when it has none, as Radarr leaves out nulls.
json::array extra_files(const SampleMovie& movie) {
  auto rank = [](const SampleExtraFile& file) {
    return file.type == "subtitle" ? 0 : file.type == "metadata" ? 1 : 2;
  };
  // Pointers into the movie's own list, so sorting moves no file records; they are used only
  // within this call, while the movie lives.
  std::vector<const SampleExtraFile*> listed;
  for (const SampleExtraFile& file : movie.extra_files)
    if (file.listed) listed.push_back(&file);
  // Pairs compare by rank first and by path only within the same rank, so "z.srt" as a subtitle
  // comes before "a.nfo" as metadata. Files equal in both keep the library's order.
  std::stable_sort(listed.begin(), listed.end(), [&](const SampleExtraFile* a, const SampleExtraFile* b) {
    return std::pair(rank(*a), a->relative_path) < std::pair(rank(*b), b->relative_path);
  });
  json::array list;
  for (std::size_t i = 0; i < listed.size(); ++i) {
    const SampleExtraFile& file = *listed[i];
    // The extension is cut from the last dot and includes it, as in ".srt". The path must have a
    // dot, since substr throws when rfind finds none.
    json::object object{{"movieId", movie.id},
                        {"movieFileId", movie.id},
                        {"relativePath", file.relative_path},
                        {"extension", file.relative_path.substr(file.relative_path.rfind('.'))}};
    if (file.type == "subtitle") {
      object["languageTags"] = json::value_from(file.language_tags);
      if (!file.title.empty()) object["title"] = file.title;
    }
    object["type"] = file.type;
    // Numbers the files by their sorted place: the third of movie 7 gets 7 * 100 + 2 + 1 = 703.
    // The ids stay unique among movies for up to 100 listed files each, and they shift when a file
    // is added before others.
    object["id"] = movie.id * 100 + static_cast<std::int64_t>(i) + 1;
    list.push_back(std::move(object));
  }
  return list;
}

}  // namespace

// Puts together three callbacks and hands them to api_key_server. Each holds the library through
// its shared pointer, so the handler can outlive the caller's own reference.
SampleServer::Handler radarr_handler(std::shared_ptr<const SampleLibrary> library,
                                     std::string api_key, std::string url_base) {
  // An unknown id and a movie without a poster both end in nullopt, so no picture is made for
  // either.
  auto poster = [library](std::int64_t id) -> std::optional<Answer> {
    for (const SampleMovie& movie : library->movies)
      if (movie.id == id && movie.has_poster) return poster_answer(movie.title, id);
    return std::nullopt;
  };
  // The origin is a parameter because the poster addresses inside the list contain it; one list
  // for all origins would point some clients at an address they did not use.
  auto movie_list = kept_per_origin([library](const std::string& origin) {
    json::array list;
    for (const SampleMovie& movie : library->movies)
      list.push_back(movie_object(movie, library->options, origin));
    return json_answer(list);
  });
  // Gives nullopt for a path that is neither of its two, which marks the request as not answered
  // here.
  auto movies = [library, movie_list](std::string_view path, const ReceivedRequest& request) -> std::optional<Answer> {
    if (path == "/api/v3/movie") return movie_list(request);
    if (path != "/api/v3/extrafile") return std::nullopt;
    // An unknown movie, or none named, has no extra files.
    std::string movie_id = request.param("movieId");
    // A missing movieId becomes 0 and goes on to the search, which ends in an empty list as long
    // as no movie has the id 0. Text that parse_id rejects leaves id empty and gets status 400
    // instead.
    std::optional<std::int64_t> id = movie_id.empty() ? std::optional<std::int64_t>(0) : parse_id(movie_id);
    if (!id) return json_answer(json::object{{"message", "The value '" + movie_id + "' is not valid."}}, 400);
    for (const SampleMovie& movie : library->movies)
      if (movie.id == *id) return json_answer(extra_files(movie));
    return json_answer(json::array{});
  };
  return api_key_server("Radarr", std::move(api_key), std::move(url_base), library->movie_tags,
                        poster, movies);
}

}  // namespace trovella::sample
