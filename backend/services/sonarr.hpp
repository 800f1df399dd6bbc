// SonarrClient: the series of a Sonarr server (API v3) that have a regular
// season with files, the episodes with files of one series, its tags, and a
// connection test. Built per request and closed on every path; every call
// is a GET.
#ifndef TROVELLA_SERVICES_SONARR_HPP
#define TROVELLA_SERVICES_SONARR_HPP

#include "services/library_client.hpp"

#include <functional>

namespace trovella::services {

struct SonarrSeason {
  std::int64_t seasonNumber = 0;
  std::int64_t episodeFileCount = 0;
  std::int64_t totalEpisodeCount = 0;
  std::int64_t sizeOnDisk = 0;
};
BOOST_DESCRIBE_STRUCT(SonarrSeason, (),
                      (seasonNumber, episodeFileCount, totalEpisodeCount, sizeOnDisk))

// A series as GET /api/shows answers it: only its seasons above 0 with files.
struct SonarrSeries {
  std::int64_t id = 0;
  std::string title;
  std::optional<std::int64_t> year;
  std::int64_t tvdbId = 0;
  std::vector<std::string> genres;
  std::string network;
  std::int64_t sizeOnDisk = 0;  // Sonarr's total for the series, specials included
  std::optional<std::string> posterUrl;
  std::vector<std::int64_t> tags;
  std::int64_t runtimeMinutes = 0;
  std::vector<SonarrSeason> seasons;
};
BOOST_DESCRIBE_STRUCT(SonarrSeries, (),
                      (id, title, year, tvdbId, genres, network, sizeOnDisk, posterUrl, tags,
                       runtimeMinutes, seasons))

// An episode with a file, specials included.
struct SonarrEpisode {
  std::int64_t id = 0;
  std::int64_t seriesId = 0;
  std::int64_t seasonNumber = 0;
  std::int64_t episodeNumber = 0;
  std::string title;
  std::int64_t runtimeMinutes = 0;
  std::string filePath;  // as the Sonarr host sees it
  std::int64_t fileSizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(SonarrEpisode, (),
                      (id, seriesId, seasonNumber, episodeNumber, title, runtimeMinutes, filePath,
                       fileSizeBytes))

class SonarrClient : public LibraryClient {
 public:
  using LibraryClient::LibraryClient;

  // The series with at least one season above 0 that has files, in Sonarr's
  // order, each handed to `each` as soon as it is read (on the thread that
  // reads the answer: see HttpClient::read_answers_on). Throws
  // http::ClientError (a status outside 200 to 299 included), MalformedAnswer.
  boost::asio::awaitable<void> get_series(std::function<void(const SonarrSeries&)> each);

  // The episodes of the series that have a file, in Sonarr's order. Throws
  // as get_series.
  boost::asio::awaitable<std::vector<SonarrEpisode>> get_episodes(std::int64_t series_id);
};

}  // namespace trovella::services

#endif
