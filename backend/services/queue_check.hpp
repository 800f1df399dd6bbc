// What a run of a request would need, from file sizes alone: the bytes it
// would write and skip, which items are already at their destination, and
// the subtitle files that go with each video.
#ifndef TROVELLA_SERVICES_QUEUE_CHECK_HPP
#define TROVELLA_SERVICES_QUEUE_CHECK_HPP

#include "config/app_config.hpp"
#include "platform/file_system.hpp"
#include "services/queue_items.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>
#include <boost/json/object.hpp>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace trovella::services {

// The subtitle files that go with one item's video.
struct SubtitleFigures {
  std::int64_t count = 0;  // an .idx with its .sub counts two
  std::int64_t bytes = 0;
};
BOOST_DESCRIBE_STRUCT(SubtitleFigures, (), (count, bytes))

struct QueueCheckResponse {
  std::int64_t needed_bytes = 0;
  std::int64_t skipped_bytes = 0;
  std::int64_t skipped_count = 0;  // of videos
  boost::json::object item_exists;  // item id -> bool (its video), in the order ids first appear
  // Item id -> the bytes a run would write for it (its share of
  // needed_bytes; 0 for an item it would skip), for a UI that copies what fits.
  boost::json::object item_needed_bytes;
  // Item id -> SubtitleFigures, for the items whose video has subtitle files
  // (with copy_subtitles on).
  boost::json::object item_subtitles;
};
BOOST_DESCRIBE_STRUCT(QueueCheckResponse, (),
                      (needed_bytes, skipped_bytes, skipped_count, item_exists, item_needed_bytes,
                       item_subtitles))

// What Radarr listed as the subtitle files of movies a short while ago. The
// web UI checks the selection at every change of it, and each check would
// otherwise ask Radarr once for every movie selected. A Radarr that could not
// be reached, or refused, is not asked again for as long. Only the answers of
// the last settings are kept. Used from one thread.
class RadarrSubtitleCache {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::seconds kLife{60};

  RadarrSubtitleCache() = default;
  explicit RadarrSubtitleCache(Clock::duration life) : life_(life) {}

  // What a Radarr of `settings` listed for the movie less than the cache's
  // life before `now`.
  std::optional<std::vector<std::string>> find(const config::RadarrConfig& settings, std::int64_t movie_id,
                                               Clock::time_point now) const;
  void keep(const config::RadarrConfig& settings, std::int64_t movie_id, std::vector<std::string> paths,
            Clock::time_point now);
  // Whether a Radarr of `settings` failed less than the cache's life before `now`.
  bool in_trouble(const config::RadarrConfig& settings, Clock::time_point now) const;
  void trouble(const config::RadarrConfig& settings, Clock::time_point now);

 private:
  struct Kept {
    std::vector<std::string> paths;
    Clock::time_point at;
  };
  // Forgets everything when the settings are others.
  void settings_are(const config::RadarrConfig& settings);

  Clock::duration life_ = kLife;
  config::RadarrConfig settings_;
  std::unordered_map<std::int64_t, Kept> movies_;
  std::optional<Clock::time_point> trouble_at_;
};

// What the check answers for `request`, `listed` holding for each item the
// subtitle files Radarr lists for it (nothing for all but movies). An item
// with a path fault is not there and needs nothing; an item whose earlier
// copy stopped part-way needs only what remains to be copied. With
// copy_subtitles on, each subtitle file of a video whose source is there
// counts by the same size rule as the video. Blocking: run it on the worker
// pool.
QueueCheckResponse check_queue_items(const QueueStartRequest& request, platform::FileSystem& files,
                                     const std::vector<std::vector<std::string>>& listed);

// The check, on the event loop that runs it: Radarr (`radarr`) is asked for
// the subtitle files of the request's movies that `cache` does not know,
// with its usual time-outs, its trouble costing only its files; the file
// system is looked at on `pool`.
boost::asio::awaitable<QueueCheckResponse> check_queue(const QueueStartRequest& request,
                                                       platform::FileSystem& files,
                                                       const config::RadarrConfig& radarr,
                                                       RadarrSubtitleCache& cache,
                                                       boost::asio::any_io_executor pool);

}  // namespace trovella::services

#endif
