#include "services/queue_run.hpp"

#include "log/log.hpp"
#include "services/radarr_subtitles.hpp"
#include "services/subtitle_files.hpp"

#include <boost/asio/as_tuple.hpp>
#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <deque>
#include <memory>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

// GCC 12 sees the coroutine frame of run_queue allocated by Asio's aligned
// allocation and freed by its frame's operator delete, which are a pair.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace trovella::services {

namespace asio = boost::asio;
using namespace asio::experimental::awaitable_operators;

namespace {

// Something an item has to tell at its turn, and its log line, if it has one.
struct Told {
  QueueEvent event;
  std::string log_line;
  spdlog::level::level_enum level = spdlog::level::info;
};

// Where a run finds the subtitle files of its items.
struct SubtitleLookup {
  std::shared_ptr<RadarrSubtitles> radarr;
  asio::any_io_executor pool;
};

// One item of a run, copied while the items ahead of it end: what it has to
// tell waits until it is the first one under way, so that each item's events
// come together, in the order of the items.
struct ItemRun {
  std::string id;
  std::string label;
  std::string log_line;  // logged when its turn comes
  std::string fault;     // why it cannot be copied at all, if it cannot
  std::string src;
  std::string dest;
  // Where its subtitle files are looked for, when they go with it; Radarr's
  // list is asked for `movie_id`.
  std::optional<SubtitleSearch> subtitles;
  std::optional<std::int64_t> movie_id;
  std::deque<Told> told;  // its events not yet sent, from "start" on, its end aside
  bool large = false;     // larger than `small_item`
  // All its video's bytes are written (or there are none to write); its
  // subtitle files, small, hold back no further item.
  bool written = false;
  std::optional<CopyResult> result;
  asio::cancellation_signal stop;
};

// The items of one run under way, the first one reporting; those still under
// way when the run ends, however it ends, are stopped.
struct ItemsUnderWay {
  explicit ItemsUnderWay(const asio::any_io_executor& loop)
      : moved(std::make_shared<asio::steady_timer>(loop, asio::steady_timer::time_point::max())) {}
  ItemsUnderWay(const ItemsUnderWay&) = delete;
  ItemsUnderWay& operator=(const ItemsUnderWay&) = delete;
  ~ItemsUnderWay() { stop(); }

  void stop() {
    for (const auto& run : runs) run->stop.emit(asio::cancellation_type::terminal);
  }

  // Stops them and waits until each has let go of its copy: a copy on its
  // thread then stops at its next piece.
  asio::awaitable<void> stop_and_wait() {
    stop();
    while (std::any_of(runs.begin(), runs.end(), [](const auto& run) { return !run->result; }))
      co_await moved->async_wait(asio::as_tuple(asio::use_awaitable));
  }

  std::deque<std::shared_ptr<ItemRun>> runs;
  // Cancelled whenever one of them moves on.
  std::shared_ptr<asio::steady_timer> moved;
};

// The subtitle files of the item: those Radarr lists for a movie, asked on
// the loop, and those found beside the video, on the pool. Trouble finding
// them leaves them out, with a WARNING.
asio::awaitable<std::vector<SubtitleFile>> find_subtitles(std::shared_ptr<ItemRun> run, SubtitleLookup lookup,
                                                          platform::FileSystem& files) {
  std::string failure;
  try {
    if (run->movie_id) run->subtitles->listed = co_await lookup.radarr->subtitle_paths(*run->movie_id);
    // Not stopped with the item: Asio 1.81 lets a coroutine on the pool that
    // is stopped after its work throw out of the pool's thread.
    co_return co_await asio::co_spawn(
        lookup.pool,
        [&]() -> asio::awaitable<std::vector<SubtitleFile>> { co_return find_subtitle_files(files, *run->subtitles); },
        asio::bind_cancellation_slot(asio::cancellation_slot(), asio::use_awaitable));
  } catch (const std::exception& e) {
    failure = e.what();
  }
  if ((co_await asio::this_coro::cancellation_state).cancelled() == asio::cancellation_type::none)
    log::get("queue")->warn("[{}] subtitle files left out: {}", run->label, failure);
  co_return std::vector<SubtitleFile>{};
}

// Copies the subtitle files of an item whose video is there, each by its own
// skip rule, each failure leaving the others to be tried; gives the item's
// end: the first failure, or "skipped" when nothing was written.
asio::awaitable<CopyResult> copy_subtitles(std::shared_ptr<ItemRun> run, std::shared_ptr<asio::steady_timer> moved,
                                           CopyService& copies, CopyOptions options,
                                           const std::vector<SubtitleFile>& subtitles, bool video_skipped) {
  CopyResult end{.success = true, .skipped = video_skipped};
  std::size_t failures = 0;
  for (const SubtitleFile& subtitle : subtitles) {
    if ((co_await asio::this_coro::cancellation_state).cancelled() != asio::cancellation_type::none) break;
    std::string dest = subtitle_destination(run->dest, subtitle.relative_path);
    CopyResult copied{.error = "Path leaves the destination folder: " + subtitle.relative_path};
    // (Not in a conditional expression: GCC 12 mishandles temporaries there
    // inside co_await expressions.)
    if (!leaves_folder(subtitle.relative_path))
      copied = co_await copies.copy_file_with_progress(subtitle.path, dest, {}, options);
    std::string line = fmt::format("[{}] subtitle '{}' -> '{}' ", run->label, subtitle.path, dest);
    if (!copied.success) {
      if (failures++ == 0) end = {.error = fmt::format("Subtitle {}: {}", subtitle.relative_path, copied.error)};
      run->told.push_back({SubtitleErrorEvent{.id = run->id, .path = subtitle.relative_path,
                                              .bytes = subtitle.size_bytes, .message = copied.error},
                           line + "ERROR: " + copied.error, spdlog::level::err});
    } else {
      end.skipped = end.skipped && copied.skipped;
      run->told.push_back({SubtitleEvent{.id = run->id, .path = subtitle.relative_path,
                                         .bytes = subtitle.size_bytes,
                                         .outcome = copied.skipped ? "skipped" : "done"},
                           line + (copied.skipped ? "SKIPPED (file exists at dest)" : "DONE")});
    }
    moved->cancel();
  }
  if (failures > 1) end.error += fmt::format("; and {} more", failures - 1);
  co_return end;
}

// Copies the video of one item (unless its paths are at fault) while its
// subtitle files are looked up, then those, keeping what it has to tell in
// `run`. Stopped, it ends at once (what is awaited then throws), its end
// never told.
asio::awaitable<void> copy_item(std::shared_ptr<ItemRun> run, std::shared_ptr<asio::steady_timer> moved,
                                CopyService& copies, CopyOptions options, SubtitleLookup lookup) {
  auto on_progress = [run, moved](CopyProgress report) -> asio::awaitable<void> {
    if (report.phase == CopyPhase::flushing) {
      run->written = true;
    } else {
      run->told.push_back({ProgressEvent{.type = report.phase == CopyPhase::verifying ? "verify" : "progress",
                                         .id = run->id,
                                         .percent = progress_percent(report.done, report.total)}});
    }
    moved->cancel();
    co_return;
  };
  CopyResult end{.error = run->fault};
  try {
    if (run->fault.empty()) {
      std::vector<SubtitleFile> subtitles;
      // Made before they are awaited (GCC 12 mishandles temporaries inside
      // co_await expressions).
      auto copy = copies.copy_file_with_progress(run->src, run->dest, on_progress, options);
      if (run->subtitles) {
        auto find = find_subtitles(run, lookup, copies.files());
        std::tie(end, subtitles) = co_await (std::move(copy) && std::move(find));
      } else {
        end = co_await std::move(copy);
      }
      run->written = true;
      moved->cancel();
      if (end.success && !subtitles.empty())
        end = co_await copy_subtitles(run, moved, copies, options, subtitles, end.skipped);
    }
  } catch (const std::exception& e) {
    end = {.error = e.what()};
  }
  run->written = true;
  run->result = std::move(end);
  moved->cancel();
}

// The event that ends an item, logged as it goes.
QueueEvent end_of(const ItemRun& run, spdlog::logger& log) {
  if (run.result->skipped) {
    log.info("[{}] SKIPPED (file exists at dest)", run.label);
    return ItemEvent{.type = "skipped", .id = run.id};
  }
  if (run.result->success) {
    log.info("[{}] DONE", run.label);
    return ItemEvent{.type = "done", .id = run.id};
  }
  log.error("[{}] ERROR: {}", run.label, run.result->error);
  return ErrorEvent{.id = run.id, .message = run.result->error};
}

}  // namespace

std::int64_t progress_percent(std::int64_t copied, std::int64_t total) {
  if (total == 0) return 0;
  return static_cast<std::int64_t>(
      std::nearbyint(static_cast<double>(copied) / static_cast<double>(total) * 100.0));
}

asio::awaitable<void> run_queue(CopyService& copies, QueueStartRequest request, const config::RadarrConfig& radarr,
                                asio::any_io_executor pool, QueueEvents& events) {
  auto log = log::get("queue");
  log->info("Queue started: {} items", request.items.size());
  log->debug("Radarr mapping: '{}' -> '{}'", request.radarr_remote_prefix, request.radarr_local_prefix);
  log->debug("Sonarr mapping: '{}' -> '{}'", request.sonarr_remote_prefix, request.sonarr_local_prefix);
  const CopyTuning& tuning = copies.tuning();

  // Which items are large is found on the pool: a source may lie on a drive
  // that is slow to answer, and the loop must not wait for it. A source that
  // cannot be examined counts as small: its copy fails at once.
  std::vector<bool> large = co_await asio::co_spawn(
      pool,
      [&]() -> asio::awaitable<std::vector<bool>> {
        std::vector<bool> sizes;
        sizes.reserve(request.items.size());
        for (const CopyItem& item : request.items) {
          std::optional<platform::FileStatus> source = status_at(copies.files(), source_path(item, request));
          sizes.push_back(source && source->size > tuning.small_item);
        }
        co_return sizes;
      },
      asio::use_awaitable);

  // An item begins once those ahead of it that are still being written are
  // few and small, so that the flushes of some overlap the copies of others.
  auto loop = co_await asio::this_coro::executor;
  // Shared with the items, which may outlive a run that fails; closed once
  // they have ended.
  const SubtitleLookup lookup{
      std::make_shared<RadarrSubtitles>(loop, request.copy_subtitles ? radarr.host : "", radarr.port,
                                        radarr.api_key, radarr.base_url),
      pool};
  ItemsUnderWay under_way(loop);
  const CopyOptions options{.skip_existing = request.skip_existing, .verify = request.verify_copies};
  std::size_t next = 0;
  auto may_begin_next = [&] {
    if (next == request.items.size() || under_way.runs.size() == tuning.items_under_way) return false;
    std::size_t written_now = 0;
    for (const auto& run : under_way.runs) {
      if (run->written) continue;
      if (run->large || ++written_now == tuning.small_items_written) return false;
    }
    return true;
  };
  auto begin_next = [&] {
    const std::size_t index = next++;
    const CopyItem& item = request.items[index];
    auto run = std::make_shared<ItemRun>();
    run->id = item.id;
    run->label = item.label;
    run->large = large[index];
    run->dest = destination_path(item, request.preserve_structure);
    run->src = source_path(item, request);
    run->log_line =
        fmt::format("[{}] src_raw='{}' -> src='{}' -> dest='{}'", item.label, item.src_path, run->src, run->dest);
    run->fault = path_fault(item, request.preserve_structure);
    if (run->fault.empty() && request.copy_subtitles) {
      run->subtitles = subtitle_search(item, request, {});
      run->movie_id = radarr_movie_id(item.id);
    }
    run->told.push_back({StartEvent{.id = item.id, .label = item.label}});
    under_way.runs.push_back(run);
    asio::co_spawn(loop, copy_item(run, under_way.moved, copies, options, lookup),
                   asio::bind_cancellation_slot(run->stop.slot(), asio::detached));
  };

  while (!events.gone()) {
    while (may_begin_next()) begin_next();
    if (under_way.runs.empty()) break;

    ItemRun& first = *under_way.runs.front();
    if (!first.log_line.empty()) log->info("{}", std::exchange(first.log_line, {}));
    if (!first.told.empty()) {
      Told told = std::move(first.told.front());
      first.told.pop_front();
      if (!told.log_line.empty()) log->log(told.level, "{}", told.log_line);
      if (!co_await events.send(told.event)) break;
    } else if (first.result) {
      // Made before the item's run goes, and before it is awaited (GCC 12
      // mishandles temporaries inside co_await expressions).
      QueueEvent end = end_of(first, *log);
      under_way.runs.pop_front();
      if (!co_await events.send(end)) break;
    } else {
      auto moved = under_way.moved->async_wait(asio::as_tuple(asio::use_awaitable));
      auto gone = events.until_gone();
      co_await (std::move(moved) || std::move(gone));
    }
  }
  // A client that goes away ends the run at once; a copy already on its
  // thread stops there, keeping its partial file, unreported.
  if (events.gone()) {
    co_await under_way.stop_and_wait();
  } else {
    QueueEvent complete = CompleteEvent{};
    co_await events.send(complete);
  }
  co_await lookup.radarr->close();
}

}  // namespace trovella::services
