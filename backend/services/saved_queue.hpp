// The queue the UI keeps across restarts, in queue.json beside the settings
// file: the selected movies and seasons as the media routes answered them
// when they were selected. Safe to use from any thread.
#ifndef TROVELLA_SERVICES_SAVED_QUEUE_HPP
#define TROVELLA_SERVICES_SAVED_QUEUE_HPP

#include "services/radarr.hpp"
#include "services/sonarr.hpp"

#include <boost/describe/class.hpp>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::services {

// A season selected for copying: all its episodes, or some of them.
struct SavedSeason {
  std::int64_t seriesId = 0;
  std::string seriesTitle;
  std::int64_t tvdbId = 0;
  std::int64_t seasonNumber = 0;
  bool unwatchedOnly = true;
  // The season's episodes with files when it was selected; fewer `episodes`
  // are a pick of them.
  std::int64_t seasonEpisodeCount = 0;
  std::vector<SonarrEpisode> episodes;
};
BOOST_DESCRIBE_STRUCT(SavedSeason, (),
                      (seriesId, seriesTitle, tvdbId, seasonNumber, unwatchedOnly, seasonEpisodeCount,
                       episodes))

struct SavedQueue {
  std::vector<RadarrMovie> movies;
  std::vector<SavedSeason> seasons;
};
BOOST_DESCRIBE_STRUCT(SavedQueue, (), (movies, seasons))

// What reading the file gives: the queue, and a notice for people when the
// file could not be used, so that the queue starts empty.
struct SavedQueueAnswer {
  SavedQueue queue;
  std::optional<std::string> notice;
};
BOOST_DESCRIBE_STRUCT(SavedQueueAnswer, (), (queue, notice))

// A saved queue as JSON: null members count as absent, as in the media
// routes' records. Throws records::ValidationError.
SavedQueue read_saved_queue(const boost::json::value& json);

// The queue in `path`; empty when there is no file. A file that holds no
// saved queue is set aside under the name ".damaged" appended, with a
// notice and a WARNING in the log.
SavedQueueAnswer load_saved_queue(const std::filesystem::path& path);

// Replaces the file at `path` with `queue`, atomically: a failure leaves
// the earlier file as it was. Throws std::system_error.
void store_saved_queue(const std::filesystem::path& path, const SavedQueue& queue);

}  // namespace trovella::services

#endif
