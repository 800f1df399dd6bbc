/*
 * Works out, without copying anything, what a queue run would write and skip. check_queue gathers
 * on the event loop the subtitle lists Radarr has for the movies, from the cache where it can,
 * then hands them to check_queue_items on the pool, which examines the files and sums the figures
 * through count_file. The lists go by position: entry i belongs to item i, and stays empty when
 * nothing was listed. The cache holds one set of settings, so its lists and its noted trouble
 * belong to a single Radarr at a time.
 */
#include "services/queue_check.hpp"

#include "platform/utf8_paths.hpp"
#include "services/part_file.hpp"
#include "services/radarr_subtitles.hpp"
#include "services/subtitle_files.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/json/value_from.hpp>

#include <exception>
#include <utility>

namespace trovella::services {

namespace asio = boost::asio;

namespace {

struct CountedFile {
  bool there = false;         // at its destination already
  std::int64_t to_write = 0;  // what a run would write of it
};

// Adds one file of an item to `response`'s bytes, skipped or needed.
// `source` is its status, nothing when it cannot be examined: it is then
// there when anything non-empty is at `dest`.
CountedFile count_file(QueueCheckResponse& response, platform::FileSystem& files,
                       const std::optional<platform::FileStatus>& source, const std::string& dest,
                       bool skip_existing) {
  bool there = false;
  if (std::optional<platform::FileStatus> existing = status_at(files, dest))
    there = source ? existing->size == source->size : existing->size > 0;
  std::int64_t bytes = source ? source->size : 0;
  if (there && skip_existing) {
    response.skipped_bytes += bytes;
    return {.there = true};
  }
  // What an earlier copy left part-way, below its checkpoint, need not be
  // copied again.
  std::int64_t partial =
      source ? PartFile::resumable_length(files, platform::path_from_utf8(dest), SourceIdentity::of(*source))
                   .value_or(0)
             : 0;
  // A source of 100 bytes with 40 resumable adds 60. With skip_existing off this is also reached
  // for a file already there, so the result can have both `there` set and bytes to write.
  response.needed_bytes += bytes - partial;
  return {.there = there, .to_write = bytes - partial};
}

}  // namespace

std::optional<std::vector<std::string>> RadarrSubtitleCache::find(const config::RadarrConfig& settings,
                                                                  std::int64_t movie_id,
                                                                  Clock::time_point now) const {
  if (settings != settings_) return std::nullopt;
  auto kept = movies_.find(movie_id);
  // An entry exactly life_ old is already too old. It is only passed over here; keep does the
  // erasing.
  if (kept == movies_.end() || now - kept->second.at >= life_) return std::nullopt;
  return kept->second.paths;
}

void RadarrSubtitleCache::keep(const config::RadarrConfig& settings, std::int64_t movie_id,
                               std::vector<std::string> paths, Clock::time_point now) {
  // Has to come before the insertion: with other settings it clears the map, and would take the
  // new list with it.
  settings_are(settings);
  // Drops the outdated lists of all movies, so that those no longer asked for do not pile up.
  std::erase_if(movies_, [&](const auto& kept) { return now - kept.second.at >= life_; });
  movies_[movie_id] = {std::move(paths), now};
}

bool RadarrSubtitleCache::in_trouble(const config::RadarrConfig& settings, Clock::time_point now) const {
  return settings == settings_ && trouble_at_ && now - *trouble_at_ < life_;
}

void RadarrSubtitleCache::trouble(const config::RadarrConfig& settings, Clock::time_point now) {
  settings_are(settings);
  trouble_at_ = now;
}

void RadarrSubtitleCache::settings_are(const config::RadarrConfig& settings) {
  if (settings == settings_) return;
  settings_ = settings;
  // Entries are keyed by movie id alone, so lists left from other settings would be found for the
  // wrong Radarr.
  movies_.clear();
  trouble_at_.reset();
}

QueueCheckResponse check_queue_items(const QueueStartRequest& request, platform::FileSystem& files,
                                     const std::vector<std::vector<std::string>>& listed) {
  QueueCheckResponse response;
  for (std::size_t i = 0; i < request.items.size(); ++i) {
    const CopyItem& item = request.items[i];
    // Decided before any file is examined; such an item adds to no total and gets no
    // item_subtitles entry.
    if (!path_fault(item, request.preserve_structure).empty()) {
      response.item_exists[item.id] = false;
      response.item_needed_bytes[item.id] = 0;
      continue;
    }
    std::string dest = destination_path(item, request.preserve_structure);
    std::optional<platform::FileStatus> source = status_at(files, source_path(item, request));
    CountedFile video = count_file(response, files, source, dest, request.skip_existing);
    response.item_exists[item.id] = video.there;
    if (video.there && request.skip_existing) response.skipped_count += 1;
    // Starts with the video's share and grows with each subtitle file: a skipped video with one
    // missing 50-byte subtitle still needs 50.
    std::int64_t needed = video.to_write;

    // A run copies the subtitles of a video only once the video is there.
    if (request.copy_subtitles && source) {
      SubtitleFigures figures;
      for (const SubtitleFile& subtitle : find_subtitle_files(files, subtitle_search(item, request, listed[i]))) {
        figures.count += 1;
        figures.bytes += subtitle.size_bytes;
        needed += count_file(response, files, status_at(files, subtitle.path),
                             subtitle_destination(dest, subtitle.relative_path), request.skip_existing)
                      .to_write;
      }
      if (figures.count > 0) response.item_subtitles[item.id] = boost::json::value_from(figures);
    }
    response.item_needed_bytes[item.id] = needed;
  }
  return response;
}

asio::awaitable<QueueCheckResponse> check_queue(const QueueStartRequest& request, platform::FileSystem& files,
                                                const config::RadarrConfig& radarr_settings,
                                                RadarrSubtitleCache& cache, asio::any_io_executor pool) {
  std::vector<std::vector<std::string>> listed(request.items.size());
  if (request.copy_subtitles) {
    // One time serves the whole pass: trouble noted at an early movie has age zero for the later
    // ones, so they are not asked for, though lists already kept are still used.
    const auto now = RadarrSubtitleCache::Clock::now();
    RadarrSubtitles radarr(co_await asio::this_coro::executor, radarr_settings.host, radarr_settings.port,
                           radarr_settings.api_key, radarr_settings.base_url);
    // A catch handler cannot co_await, so the exception is held until close has been awaited, then
    // thrown on.
    std::exception_ptr failure;
    try {
      for (std::size_t i = 0; i < request.items.size(); ++i) {
        const CopyItem& item = request.items[i];
        std::optional<std::int64_t> movie_id = radarr_movie_id(item.id);
        if (!movie_id || !path_fault(item, request.preserve_structure).empty()) continue;
        if (std::optional<std::vector<std::string>> kept = cache.find(radarr_settings, *movie_id, now)) {
          listed[i] = std::move(*kept);
        } else if (!cache.in_trouble(radarr_settings, now)) {
          listed[i] = co_await radarr.subtitle_paths(*movie_id);
          // An answer that came with giving up is not kept, since find would serve it as Radarr's
          // list until it aged out.
          if (radarr.given_up()) cache.trouble(radarr_settings, now);
          else cache.keep(radarr_settings, *movie_id, listed[i], now);
        }
      }
    } catch (...) {
      failure = std::current_exception();
    }
    co_await radarr.close();
    if (failure) std::rethrow_exception(failure);
  }
  // The lambda holds references into this frame, which stays suspended, and so alive, until the
  // pool has finished.
  co_return co_await asio::co_spawn(
      pool, [&]() -> asio::awaitable<QueueCheckResponse> { co_return check_queue_items(request, files, listed); },
      asio::use_awaitable);
}

}  // namespace trovella::services
