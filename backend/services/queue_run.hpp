// A queue run: the items of a request copied in order, each item's copy
// begun while those before it are still flushed (and verified), and what
// each has to tell held back until its turn, so that the events come item by
// item: all of one item's, its end included, before the next item's "start".
// With copy_subtitles, an item's subtitle files are found while its video is
// copied and copied beside it once it is there.
#ifndef TROVELLA_SERVICES_QUEUE_RUN_HPP
#define TROVELLA_SERVICES_QUEUE_RUN_HPP

#include "config/app_config.hpp"
#include "services/copy_service.hpp"
#include "services/queue_items.hpp"

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <boost/describe/class.hpp>

#include <cstdint>
#include <string>
#include <variant>

namespace trovella::services {

struct StartEvent {
  std::string type = "start";
  std::string id;
  std::string label;
};
BOOST_DESCRIBE_STRUCT(StartEvent, (), (type, id, label))

// "progress" while the item's file is copied; "verify" while a verified copy
// is read back from the device and compared.
struct ProgressEvent {
  std::string type;
  std::string id;
  std::int64_t percent = 0;
};
BOOST_DESCRIBE_STRUCT(ProgressEvent, (), (type, id, percent))

// A subtitle file of an item, copied after its video: "done" or, when it was
// there already, "skipped". `path` is below the video's folder.
struct SubtitleEvent {
  std::string type = "subtitle";
  std::string id;
  std::string path;
  std::int64_t bytes = 0;
  std::string outcome;
};
BOOST_DESCRIBE_STRUCT(SubtitleEvent, (), (type, id, path, bytes, outcome))

// A subtitle file that could not be copied, and why.
struct SubtitleErrorEvent {
  std::string type = "subtitle";
  std::string id;
  std::string path;
  std::int64_t bytes = 0;
  std::string outcome = "error";
  std::string message;
};
BOOST_DESCRIBE_STRUCT(SubtitleErrorEvent, (), (type, id, path, bytes, outcome, message))

// "skipped" or "done".
struct ItemEvent {
  std::string type;
  std::string id;
};
BOOST_DESCRIBE_STRUCT(ItemEvent, (), (type, id))

struct ErrorEvent {
  std::string type = "error";
  std::string id;
  std::string message;
};
BOOST_DESCRIBE_STRUCT(ErrorEvent, (), (type, id, message))

struct CompleteEvent {
  std::string type = "complete";
};
BOOST_DESCRIBE_STRUCT(CompleteEvent, (), (type))

using QueueEvent = std::variant<StartEvent, ProgressEvent, SubtitleEvent, SubtitleErrorEvent, ItemEvent,
                                ErrorEvent, CompleteEvent>;

// Where a run's events go: the client that asked for it.
class QueueEvents {
 public:
  virtual ~QueueEvents() = default;
  // Hands one event over; false once the client has gone away.
  virtual boost::asio::awaitable<bool> send(const QueueEvent& event) = 0;
  virtual bool gone() const = 0;
  // Completes when the client goes away (at once when it has).
  virtual boost::asio::awaitable<void> until_gone() = 0;
};

// The percent a "progress" event gives: `copied` of `total` bytes rounded to
// the nearest integer, a tie to the even one, not clamped; 0 for an empty
// file.
std::int64_t progress_percent(std::int64_t copied, std::int64_t total);

// Runs `request` on the event loop: logs its beginning, copies its items
// and sends per item "start", "progress"... (and, with `verify_copies`,
// "verify"... while the copy is read back), with `copy_subtitles` one
// "subtitle" per subtitle file once the video is there, then "skipped"
// (nothing of the item written), "done" or "error" (the video's failure, or
// else the first subtitle file's); "complete" at the end. An item whose
// paths are at fault fails by itself, touching nothing. The sizes that
// decide how many items are written at once, and the subtitle files, are
// looked up on `pool`; `radarr` is asked for the subtitle files it lists for
// movies. When the client goes away the run stops at once: no further
// event, no further copy, and the copies under way stop within a piece,
// their partial files kept for the next run to go on from; it returns once
// they have let go.
boost::asio::awaitable<void> run_queue(CopyService& copies, QueueStartRequest request,
                                       const config::RadarrConfig& radarr, boost::asio::any_io_executor pool,
                                       QueueEvents& events);

}  // namespace trovella::services

#endif
