// RadarrClient: the movies of a Radarr server (API v3) that have a file, its
// tags, the subtitle files it keeps beside a movie, and a connection test.
// Built per request and closed on every path; every call is a GET.
#ifndef TROVELLA_SERVICES_RADARR_HPP
#define TROVELLA_SERVICES_RADARR_HPP

#include "records/record_reader.hpp"
#include "services/json_array_reader.hpp"
#include "services/library_client.hpp"

#include <boost/json/value.hpp>

#include <functional>
#include <unordered_map>

namespace trovella::services {

// A movie with a file, as GET /api/movies answers it.
struct RadarrMovie {
  std::int64_t id = 0;
  std::string title;
  std::int64_t year = 0;
  std::int64_t tmdbId = 0;
  std::vector<std::string> genres;
  std::vector<std::int64_t> tags;
  std::string filePath;  // as the Radarr host sees it
  std::int64_t fileSizeBytes = 0;
  std::string quality;
  std::optional<std::string> posterUrl;
  // The movie's folder as the Radarr host sees it: the extra files Radarr
  // lists for the movie lie below it.
  std::string folderPath;
};
BOOST_DESCRIBE_STRUCT(RadarrMovie, (),
                      (id, title, year, tmdbId, genres, tags, filePath, fileSizeBytes, quality,
                       posterUrl, folderPath))

// The TMDB ids of movies by IMDb id ("tt0133093"), for those that carry
// both: what the backend keeps of the movies beside their records, as Plex
// knows some watched movies by their IMDb id only.
using TmdbIdsByImdbId = std::unordered_multimap<std::string, std::int64_t>;

// What tells whether a movie object of Radarr's movie list has a file.
struct MovieFileCheck {
  bool hasFile = false;
  std::optional<records::MemberCount> movieFile;
};
BOOST_DESCRIBE_STRUCT(MovieFileCheck, (), (hasFile, movieFile))

// Whether a movie object of Radarr's movie list has a file: hasFile true and
// a non-empty movieFile object. Throws MalformedAnswer.
bool has_movie_file(const ArrayElement& movie);

class RadarrClient : public LibraryClient {
 public:
  using LibraryClient::LibraryClient;

  // The movies that have a file, in Radarr's order, each handed to `each` as
  // soon as it is read (on the thread that reads the answer: see
  // HttpClient::read_answers_on); gives the TMDB ids of the movies by IMDb
  // id. Throws http::ClientError (a status outside 200 to 299 included),
  // MalformedAnswer.
  boost::asio::awaitable<TmdbIdsByImdbId> get_movies(std::function<void(const RadarrMovie&)> each);

  // The paths, relative to the movie's folder, of the files Radarr lists
  // among the movie's extra files as subtitles, in Radarr's order; its
  // metadata and other extra files are left out. An unknown movie has none.
  // Throws http::ClientError (a status outside 200 to 299 included),
  // MalformedAnswer.
  boost::asio::awaitable<std::vector<std::string>> get_subtitle_paths(std::int64_t movie_id);
};

}  // namespace trovella::services

#endif
