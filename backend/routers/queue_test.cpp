#include "routers/queue.hpp"

#include "main/routes.hpp"
#include "records/json_writer.hpp"
#include "services/queue_run.hpp"
#include "testing/blocking_copy.hpp"
#include "testing/fifo.hpp"
#include "testing/http_test_client.hpp"
#include "testing/memory_file_system.hpp"
#include "testing/sample_backend.hpp"
#include "testing/system.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/write.hpp>
#include <boost/json.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <thread>

namespace trovella::routers {
namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
namespace json = boost::json;
using testing::HttpTestClient;
using testing::LogCapture;
using testing::TempDir;
using testing::TestBackend;
using testing::utf8;
using testing::write_file;

// What a remapped path has between the local prefix and the rest.
constexpr char kSep = static_cast<char>(fs::path::preferred_separator);

// Paths go in as UTF-8 text, so a local path under the TempDir and a remote one such as
// "/nas/a.mkv" are passed the same way. The id matters beyond naming the item: its "movie-" prefix
// selects the Radarr mapping.
json::object item(std::string id, std::string label, const fs::path& src, const fs::path& dest_dir,
                  std::string relative_path) {
  return {{"id", id}, {"label", label}, {"src_path", utf8(src)},
          {"dest_dir", utf8(dest_dir)}, {"relative_path", relative_path}};
}

// Options sit beside `items` at the top level of the body. Both arguments are taken by value, so a
// test can send the same items again after changing a single option.
std::string queue_body(json::array items, json::object options = {}) {
  options["items"] = std::move(items);
  return json::serialize(options);
}

// Content-Length is the byte count of the body, not its character count, so labels with non-ASCII
// text still frame correctly.
std::string raw_post(std::uint16_t port, std::string_view target, std::string_view body) {
  return fmt::format(
      "POST {} HTTP/1.1\r\nHost: 127.0.0.1:{}\r\nContent-Type: application/json\r\n"
      "Content-Length: {}\r\n\r\n{}",
      target, port, body.size(), body);
}

// The events of a stream body, each checked for its framing.
std::vector<json::object> events_of(std::string_view body) {
  std::vector<json::object> events;
  while (!body.empty()) {
    std::size_t end = body.find("\n\n");
    EXPECT_TRUE(body.starts_with("data: ") && end != std::string_view::npos) << body;
    // EXPECT_TRUE only records a failure and goes on, so an unfinished event must end the loop
    // here; otherwise the arithmetic below would run on npos.
    if (end == std::string_view::npos) break;
    // Skips the six characters of "data: ". For the body "data: {}\n\n" the blank line is found at
    // 8, so two characters are parsed and ten removed.
    events.push_back(json::parse(body.substr(6, end - 6)).as_object());
    body.remove_prefix(end + 2);
  }
  return events;
}

// The event types, runs of "progress" (or "verify") counted once.
std::vector<std::string> outline(const std::vector<json::object>& events) {
  std::vector<std::string> types;
  for (const auto& event : events) {
    std::string type(event.at("type").as_string());
    bool repeats = !types.empty() && types.back() == type;
    // Only neighbouring reports are merged: "start, progress, progress, done" becomes "start,
    // progress, done", while two "start" events in a row would both stay and show up as a
    // mismatch.
    if (!repeats || (type != "progress" && type != "verify")) types.push_back(type);
  }
  return types;
}

// The queue's log lines without their time: "[INFO] text".
std::vector<std::string> queue_lines(const LogCapture& log) {
  std::vector<std::string> lines;
  for (const std::string& line : log.lines()) {
    std::size_t at = line.find("] queue: ");
    if (at == std::string::npos) continue;
    // Searching backwards from the closing bracket finds the level's own opening bracket, whatever
    // stands before it in the line.
    std::size_t level = line.rfind('[', at);
    // The marker "] queue: " is nine characters long, so the text begins at `at + 9`; a line
    // ending in "[INFO] queue: Queue started" gives "[INFO] Queue started".
    lines.push_back(line.substr(level, at + 1 - level) + " " + line.substr(at + 9));
  }
  return lines;
}

TEST(QueueCheck, CountsFromFileSizes) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "srv" / "same.mkv", "0123456789");
  write_file(dir / "out" / "same.mkv", "abcdefghij");  // same size, other content
  write_file(dir / "srv" / "other.mkv", "0123456789");
  write_file(dir / "out" / "other.mkv", "01234");  // a copy broken off
  write_file(dir / "out" / "gone-here.mkv", "x");
  write_file(dir / "srv" / "movie.mkv", "0123");
  write_file(dir / "srv" / "larger.mkv", "0123");
  write_file(dir / "out" / "larger.mkv", "0123456789");  // another file, larger
  json::array items{
      item("ep-1", "Same", "/nas/same.mkv", dir / "out", "same.mkv"),
      item("ep-2", "Other", "/nas/other.mkv", dir / "out", "other.mkv"),
      item("ep-3", "Gone, file at dest", "/nas/gone-here.mkv", dir / "out", "gone-here.mkv"),
      item("ep-4", "Gone, nothing at dest", "/nas/gone.mkv", dir / "out", "gone.mkv"),
      item("movie-12", "Movie", "/movies/movie.mkv", dir / "out", "movie.mkv"),
      item("Movie-12", "Not a movie id", "/movies/movie.mkv", dir / "out", "movie.mkv"),
      item("ep-5", "Larger at dest", "/nas/larger.mkv", dir / "out", "larger.mkv"),
  };
  json::object maps{{"sonarr_remote_prefix", "/nas"}, {"sonarr_local_prefix", utf8(dir / "srv")},
                    {"radarr_remote_prefix", "/movies"}, {"radarr_local_prefix", utf8(dir / "srv")}};
  const std::string exists =
      R"("item_exists":{"ep-1":true,"ep-2":false,"ep-3":true,"ep-4":false,"movie-12":false,"Movie-12":false,"ep-5":false},)";
  auto needed = [](int same) {
    return fmt::format(R"("item_needed_bytes":{{"ep-1":{},"ep-2":10,"ep-3":0,"ep-4":0,"movie-12":4,"Movie-12":0,"ep-5":4}},"item_subtitles":{{}}}})",
                       same);
  };

  auto response = testing::post(backend.port(), "/api/queue/check", queue_body(items, maps));
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response[boost::beast::http::field::content_type], "application/json");
  EXPECT_EQ(response.body(), R"({"needed_bytes":18,"skipped_bytes":10,"skipped_count":2,)" + exists + needed(0));

  maps["skip_existing"] = false;
  response = testing::post(backend.port(), "/api/queue/check", queue_body(items, maps));
  EXPECT_EQ(response.body(), R"({"needed_bytes":28,"skipped_bytes":0,"skipped_count":0,)" + exists + needed(10));

  response = testing::post(backend.port(), "/api/queue/check", queue_body({}));
  EXPECT_EQ(response.body(),
            R"({"needed_bytes":0,"skipped_bytes":0,"skipped_count":0,"item_exists":{},"item_needed_bytes":{},"item_subtitles":{}})");
  EXPECT_EQ(fs::file_size(dir / "out" / "other.mkv"), 5u) << "the check touches no file";
}

TEST(QueueStart, ProgressPercentRoundsHalfToEven) {
  struct Case {
    std::int64_t copied, total, percent;
  };
  const Case cases[] = {
      {0, 0, 0},  // an empty file
      {0, 1000, 0},
      {4, 1000, 0},
      {6, 1000, 1},
      {1, 8, 12},  // 12.5, a tie: to the even neighbour
      {3, 8, 38},  // 37.5
      {5, 8, 62},  // 62.5
      {7, 8, 88},  // 87.5
      {1000, 1000, 100},
      {2000, 1000, 200},  // not clamped
  };
  for (const Case& c : cases)
    EXPECT_EQ(services::progress_percent(c.copied, c.total), c.percent) << c.copied << " of " << c.total;
}

// Both routes validate the body before doing any work, so even the streaming route can still
// answer with a 422 status and JSON details instead of an event stream.
TEST(QueueRoutes, RefuseBodiesThatDoNotFit) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "a.mkv", "a");
  json::object incomplete = item("ep-1", "A", dir / "a.mkv", dir / "out", "a.mkv");
  incomplete.erase("dest_dir");
  for (std::string_view route : {"/api/queue/check", "/api/queue/start"}) {
    auto response = testing::post(backend.port(), route, queue_body({incomplete}));
    EXPECT_EQ(response.result_int(), 422) << route;
    // The location is the path to the field within the request, including the item's index, which
    // lets a caller find the one bad item in a long list.
    EXPECT_EQ(json::parse(response.body()).at("detail").at(0).at("loc"),
              (json::array{"body", "items", 0, "dest_dir"}));
    // An explicit null is refused even though leaving `skip_existing` out is accepted elsewhere in
    // these tests; `items` itself may not be left out.
    EXPECT_EQ(testing::post(backend.port(), route, R"({"items": [], "skip_existing": null})").result_int(), 422);
    EXPECT_EQ(testing::post(backend.port(), route, "{}").result_int(), 422);
  }
  EXPECT_FALSE(fs::exists(dir / "out"));
}

// `text` as a JSON string, as the progress events write it.
std::string spaced_ascii(std::string_view text) {
  std::string json;
  records::JsonWriter(json, records::JsonLayout::spaced_ascii).string(text);
  return json;
}

// Compares the raw response, headers and chunk framing included. It fixes that each event travels
// as a chunk of its own, that the JSON has spaces after colons and commas, and that non-ASCII
// characters are escaped.
TEST(QueueStart, StreamFramingToTheByte) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "out" / "show.mkv", "same");
  write_file(dir / "show.mkv", "same");
  json::array items{item("movie-7", "Amélie ✓", "/nas/movies/Amelie.mkv", dir / "out", "Amelie.mkv"),
                    item("ep-2", "Show", dir / "show.mkv", dir / "out", "show.mkv")};
  // The prefix is given as "/NAS" while the item says "/nas", so the mapping has to match without
  // regard to case. The rest of the path keeps its own spelling.
  std::string body = queue_body(items, {{"radarr_remote_prefix", "/NAS"}, {"radarr_local_prefix", utf8(dir.path())}});

  std::string missing = utf8(dir.path()) + kSep + "movies" + kSep + "Amelie.mkv";
  // A chunk is its size in lower-case hex, a line end, the data and another line end. The
  // "complete" event is 26 characters plus two newlines, 28 bytes, and so is announced as "1c".
  auto chunk = [](std::string event) { return fmt::format("{:x}\r\n{}\r\n", event.size(), event); };
  std::string expected =
      "HTTP/1.1 200 OK\r\nContent-Type: text/event-stream; charset=utf-8\r\n"
      "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
      chunk(R"(data: {"type": "start", "id": "movie-7", "label": "Am\u00e9lie \u2713"})" "\n\n") +
      chunk(R"(data: {"type": "error", "id": "movie-7", "message": )" +
            spaced_ascii("Source file not found: " + missing) + "}\n\n") +
      chunk(R"(data: {"type": "start", "id": "ep-2", "label": "Show"})" "\n\n") +
      chunk(R"(data: {"type": "skipped", "id": "ep-2"})" "\n\n") +
      chunk(R"(data: {"type": "complete"})" "\n\n") + "0\r\n\r\n";
  HttpTestClient client(backend.port());
  EXPECT_EQ(client.exchange_raw(raw_post(backend.port(), "/api/queue/start", body)), expected);
}

// The middle item has no source file. Its error must appear as an event and a log line, while the
// items on both sides are still copied, into folders that do not exist beforehand.
TEST(QueueStart, FailingItemDoesNotStopTheRun) {
  TestBackend backend;
  LogCapture log;
  TempDir dir;
  write_file(dir / "srv" / "a.mkv", "first file");
  write_file(dir / "srv" / "c.mkv", "third");
  fs::path out = dir / "out";
  json::array items{item("ep-1", "A", "/nas/a.mkv", out, "A/a.mkv"),
                    item("ep-2", "B", "/nas/b.mkv", out, "B/b.mkv"),
                    item("ep-3", "C", "/nas/c.mkv", out, "C/c.mkv")};
  std::string srv = utf8(dir / "srv");
  auto response = testing::post(backend.port(), "/api/queue/start",
                                queue_body(items, {{"sonarr_remote_prefix", "/nas"}, {"sonarr_local_prefix", srv}}));
  EXPECT_EQ(response.result_int(), 200);
  EXPECT_EQ(response[boost::beast::http::field::content_type], "text/event-stream; charset=utf-8");

  auto events = events_of(response.body());
  EXPECT_EQ(outline(events), (std::vector<std::string>{"start", "progress", "done", "start", "error",
                                                       "start", "progress", "done", "complete"}));
  // The files hold only a few bytes, so a progress report can come only once everything is copied.
  for (const auto& event : events)
    if (event.at("type") == "progress") {
      EXPECT_EQ(event.at("percent"), 100);
    }
  EXPECT_EQ(testing::read_file(out / "A" / "a.mkv"), "first file");
  EXPECT_EQ(testing::read_file(out / "C" / "c.mkv"), "third");

  std::string missing = srv + kSep + "b.mkv";
  // The whole log is compared in order: the item count and both mappings once per run, then for
  // each item its resolved paths followed by its outcome. An unset mapping is logged too, as a
  // pair of empty strings.
  EXPECT_EQ(queue_lines(log),
            (std::vector<std::string>{
                "[INFO] Queue started: 3 items",
                "[DEBUG] Radarr mapping: '' -> ''",
                "[DEBUG] Sonarr mapping: '/nas' -> '" + srv + "'",
                "[INFO] [A] src_raw='/nas/a.mkv' -> src='" + srv + kSep + "a.mkv' -> dest='" + utf8(out / "A/a.mkv") + "'",
                "[INFO] [A] DONE",
                "[INFO] [B] src_raw='/nas/b.mkv' -> src='" + missing + "' -> dest='" + utf8(out / "B/b.mkv") + "'",
                "[ERROR] [B] ERROR: Source file not found: " + missing,
                "[INFO] [C] src_raw='/nas/c.mkv' -> src='" + srv + kSep + "c.mkv' -> dest='" + utf8(out / "C/c.mkv") + "'",
                "[INFO] [C] DONE",
            }));
}

// Each item's copy begins while the one before it is flushed, yet the events
// come item by item: all of one item's, its subtitle files' and its end
// included, before the next item's "start", and its log lines between the
// previous item's end and its own. Failures and skips in between change
// nothing.
TEST(QueueStart, OverlappedItemsReportInOrder) {
  TestBackend backend;
  LogCapture log;
  TempDir dir;
  json::array items;
  std::vector<std::string> expected_events;
  std::vector<std::string> expected_log;
  for (int i = 0; i < 24; ++i) {
    std::string id = fmt::format("ep-{}", i);
    std::string name = fmt::format("e{}.mkv", i);
    fs::path folder = dir / "out" / fmt::format("S{}", i % 3);
    std::string end = i % 7 == 3 ? "error" : i % 7 == 5 ? "skipped" : "done";
    const bool subtitled = end == "done" && i % 4 == 1;
    if (end != "error") write_file(dir / "src" / name, std::string(100'000 + i, 'x'));
    if (end == "skipped") write_file(folder / name, std::string(100'000 + i, 'y'));
    if (subtitled) write_file(dir / "src" / fmt::format("e{}.en.srt", i), "subtitles");
    items.push_back(item(id, name, dir / "src" / name, folder, name));
    expected_events.push_back("start " + id);
    if (end == "done") expected_events.push_back("progress " + id);
    if (subtitled) expected_events.push_back("subtitle " + id);
    expected_events.push_back(end + " " + id);
    expected_log.push_back("[" + name + "] src_raw");
    if (subtitled) expected_log.push_back("[" + name + "] subtitle");
    expected_log.push_back("[" + name + "] " + (end == "done" ? "DONE" : end == "error" ? "ERROR" : "SKIPPED"));
  }
  expected_events.push_back("complete");

  auto response = testing::post(backend.port(), "/api/queue/start",
                                queue_body(items, {{"skip_existing", true}}));
  std::vector<std::string> events;
  for (const auto& event : events_of(response.body())) {
    std::string line(event.at("type").as_string());
    if (const json::value* id = event.if_contains("id")) line += " " + std::string(id->as_string());
    if (events.empty() || events.back() != line || !line.starts_with("progress")) events.push_back(line);
  }
  EXPECT_EQ(events, expected_events);
  std::vector<std::string> logged;
  for (const std::string& line : queue_lines(log)) {
    std::size_t name_at = line.find("] [");
    if (name_at == std::string::npos) continue;
    std::size_t name_end = line.find("] ", name_at + 3);
    logged.push_back(line.substr(name_at + 2, name_end + 2 - name_at - 2) +
                     line.substr(name_end + 2, line.find_first_of(" :'=", name_end + 2) - name_end - 2));
  }
  EXPECT_EQ(logged, expected_log);
  for (int i = 0; i < 24; i += 7)
    EXPECT_EQ(testing::read_file(dir / "out" / fmt::format("S{}", i % 3) / fmt::format("e{}.mkv", i)),
              std::string(100'000 + i, 'x'));
}

// The system would cut a path at a NUL byte, making "<dest>.part" and the
// final name one file: such an item fails by itself and touches nothing, and
// the check calls it not there.
TEST(QueueRoutes, NulInAPathFailsOnlyThatItem) {
  TestBackend backend;
  LogCapture log;
  TempDir dir;
  fs::path out = dir / "out";
  write_file(dir / "a.mkv", "new copy");
  write_file(out / "a.mkv", "earlier!");  // the same size as the source
  using namespace std::string_literals;
  json::array items{
      item("ep-1", "Src", dir / "a.mkv", out, "a.mkv"),
      item("ep-2", "Dir", dir / "a.mkv", out, "x"),
      item("ep-3", "Rel", dir / "a.mkv", out, "a.mkv\0"s),
      item("ep-4", "Fine", dir / "a.mkv", out, "b.mkv"),
  };
  items[0].as_object()["src_path"] = utf8(dir / "a.mkv") + "\0.x"s;
  items[1].as_object()["dest_dir"] = utf8(out) + "/a.mkv\0"s;
  auto check = testing::post(backend.port(), "/api/queue/check", queue_body(items));
  EXPECT_EQ(check.body(), R"({"needed_bytes":8,"skipped_bytes":0,"skipped_count":0,)"
                          R"("item_exists":{"ep-1":false,"ep-2":false,"ep-3":false,"ep-4":false},)"
                          R"("item_needed_bytes":{"ep-1":0,"ep-2":0,"ep-3":0,"ep-4":8},"item_subtitles":{}})");

  auto events = events_of(testing::post(backend.port(), "/api/queue/start", queue_body(items)).body());
  EXPECT_EQ(outline(events), (std::vector<std::string>{"start", "error", "start", "error", "start",
                                                       "error", "start", "progress", "done", "complete"}));
  std::vector<std::string> messages;
  for (const auto& event : events)
    if (event.at("type") == "error") messages.emplace_back(event.at("message").as_string());
  EXPECT_EQ(messages, (std::vector<std::string>{"Cannot copy Src: embedded null byte in src_path",
                                                "Cannot copy Dir: embedded null byte in dest_dir",
                                                "Cannot copy Rel: embedded null byte in relative_path"}));
  EXPECT_EQ(testing::read_file(out / "a.mkv"), "earlier!");
  std::vector<std::string> written;
  for (const auto& entry : fs::directory_iterator(out)) written.push_back(utf8(entry.path().filename()));
  std::sort(written.begin(), written.end());
  EXPECT_EQ(written, (std::vector<std::string>{"a.mkv", "b.mkv"}));

  auto lines = queue_lines(log);
  EXPECT_EQ(lines.at(3), "[INFO] [Src] src_raw='" + utf8(dir / "a.mkv") + "\\x00.x' -> src='" +
                             utf8(dir / "a.mkv") + "\\x00.x' -> dest='" + utf8(out / "a.mkv") + "'");
}

// One MiB in 64 KiB pieces makes 16 pieces, and an interval of zero removes the wait between
// reports. The test asks for only three reports, in rising order and ending at 100.
TEST(QueueStart, LargeFileReportsProgressInOrder) {
  TestBackend backend(main::backend_routes(false), {},
                      {.chunk_size = 64 * 1024, .progress_interval = std::chrono::milliseconds(0)});
  TempDir dir;
  std::string content(1024 * 1024, 'v');
  write_file(dir / "big.mkv", content);
  auto response = testing::post(backend.port(), "/api/queue/start",
                                queue_body({item("ep-1", "Big", dir / "big.mkv", dir / "out", "big.mkv")}));
  std::vector<std::int64_t> percents;
  for (const auto& event : events_of(response.body()))
    if (event.at("type") == "progress") percents.push_back(event.at("percent").as_int64());
  ASSERT_GE(percents.size(), 3u);
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()));
  EXPECT_LT(percents.front(), 100);
  EXPECT_EQ(percents.back(), 100);
  EXPECT_EQ(testing::read_file(dir / "out" / "big.mkv"), content);
}

// The client goes away while the first of two items is being copied: the run
// stops at once, the copy under way stops at its next piece, and its result
// is neither logged nor sent. A second run of the same destination waits
// until that copy has let go.
TEST(QueueStart, AbortStopsTheCopyUnderWay) {
  TestBackend backend;
  LogCapture log;
  TempDir dir;
  // A pipe as source keeps the first copy going for as long as the test wants.
  testing::Fifo first(dir / "first.mkv");
  if (!first.made()) GTEST_SKIP() << "no FIFOs in folders here, to hold a copy on its thread";
  write_file(dir / "second.mkv", "second");
  json::array items{item("ep-1", "First", dir / "first.mkv", dir / "out", "first.mkv"),
                    item("ep-2", "Second", dir / "second.mkv", dir / "out", "second.mkv")};

  HttpTestClient client(backend.port());
  asio::write(client.socket(), asio::buffer(raw_post(backend.port(), "/api/queue/start", queue_body(items))));
  ASSERT_TRUE(first.open_for_writing());  // waits for the copy to open it
  ASSERT_TRUE(first.write("first part, "));
  std::string received = client.read_until(R"({"type": "progress", "id": "ep-1")");

  client.socket().shutdown(asio::ip::tcp::socket::shutdown_send);
  received += client.read_until("");
  EXPECT_EQ(received.find("done"), std::string::npos) << received;
  EXPECT_EQ(received.find("ep-2"), std::string::npos) << received;

  // More data wakes the copy thread, which then stops rather than copy on.
  ASSERT_TRUE(first.write("rest"));
  write_file(dir / "again.mkv", "another copy");
  // The pipe stays open: a copy that went on would hold the destination, and
  // this run would get no further than its "start".
  HttpTestClient again(backend.port());
  std::string answer = again.exchange_raw(raw_post(
      backend.port(), "/api/queue/start",
      queue_body({item("ep-1", "Again", dir / "again.mkv", dir / "out", "first.mkv")})));
  first.close();
  EXPECT_NE(answer.find(R"({"type": "done", "id": "ep-1"})"), std::string::npos) << answer;
  EXPECT_EQ(testing::read_file(dir / "out" / "first.mkv"), "another copy");

  // The second item, small, was under way beside the first one: copied
  // whole (unreported) or stopped, never in place in part.
  if (fs::exists(dir / "out" / "second.mkv")) {
    EXPECT_EQ(testing::read_file(dir / "out" / "second.mkv"), "second");
  }
  EXPECT_FALSE(fs::exists(dir / "out" / "first.mkv.part"));
  for (const std::string& line : queue_lines(log)) {
    EXPECT_EQ(line.find("[First] DONE"), std::string::npos);
    EXPECT_EQ(line.find("[First] ERROR"), std::string::npos);
    EXPECT_EQ(line.find("Second"), std::string::npos);
  }
}

// With verify_copies, each copy is read back before its "done", and the
// stream says so with "verify" events beside the "progress" ones.
TEST(QueueStart, VerifiedRunSendsVerifyEvents) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "a.mkv", "a small file");
  auto response = testing::post(backend.port(), "/api/queue/start",
                                queue_body({item("ep-1", "A", dir / "a.mkv", dir / "out", "a.mkv")},
                                           {{"verify_copies", true}}));
  std::string body = response.body();
  EXPECT_EQ(outline(events_of(body)), (std::vector<std::string>{"start", "progress", "verify", "done", "complete"}));
  // The reading back reports from 0 to 100 by itself, starting over after the copy's own progress
  // has reached its end.
  EXPECT_NE(body.find(R"(data: {"type": "verify", "id": "ep-1", "percent": 0})" "\n\n"), std::string::npos) << body;
  EXPECT_NE(body.find(R"(data: {"type": "verify", "id": "ep-1", "percent": 100})" "\n\n"), std::string::npos) << body;
  EXPECT_EQ(testing::read_file(dir / "out" / "a.mkv"), "a small file");
}

// A copy stopped part-way needs only what remains, as the check counts it.
TEST(QueueCheck, CountsOnlyWhatRemainsOfAStoppedCopy) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "a.mkv", std::string(100'000, 'a'));
  fs::create_directories(dir / "out");
  EXPECT_THROW(testing::BlockingCopier({.chunk_size = 10'000}).copy(dir / "a.mkv", dir / "out" / "a.mkv", {.stop_after = 3}),
               services::CopyStopped);
  auto response = testing::post(backend.port(), "/api/queue/check",
                                queue_body({item("ep-1", "A", dir / "a.mkv", dir / "out", "a.mkv")}));
  EXPECT_EQ(response.body(), R"({"needed_bytes":70000,"skipped_bytes":0,"skipped_count":0,"item_exists":{"ep-1":false},)"
                             R"("item_needed_bytes":{"ep-1":70000},"item_subtitles":{}})");
}

// An item whose path below its folder leaves it (absolute, naming a drive or
// a root, or with a ".." among its components) or names no file in it (its
// ".part" would lie beside the folder) fails with an error of its own and
// touches nothing, there or anywhere; the check calls it not there.
// "\\" separates components on Windows only, and a drive is Windows' too.
TEST(QueueRoutes, PathsThatLeaveTheDestinationFailOnlyTheirItem) {
  TestBackend backend;
  TempDir dir;
  write_file(dir / "src" / "e.mkv", "episode");
  const fs::path out = dir / "drive" / "TV";
  fs::create_directories(out);
  struct Case {
    std::string relative_path;
    bool leaves;
    bool names_no_file = false;
  };
  const std::string absolute = utf8(dir / "outside.mkv");
  const Case cases[] = {
      {"Show/Season 1/e.mkv", false},
      {"../outside.mkv", true},
      {"Show/../../outside.mkv", true},
      {absolute, true},
      {"/outside.mkv", true},
      {"Show/./e2.mkv", false},
      {"..\\outside.mkv", testing::kWindows},
      {"Show\\..\\..\\outside.mkv", testing::kWindows},
      {"C:outside.mkv", testing::kWindows},
      {"", true, true},
      {".", true, true},
      {"Show/", true, true},
      {"Show/.", true, true},
  };
  json::array items;
  for (std::size_t i = 0; i < std::size(cases); ++i)
    items.push_back(item(fmt::format("ep-{}", i), fmt::format("E{}", i), dir / "src" / "e.mkv", out,
                         cases[i].relative_path));
  auto check = json::parse(testing::post(backend.port(), "/api/queue/check", queue_body(items)).body());
  auto events = events_of(testing::post(backend.port(), "/api/queue/start", queue_body(items)).body());
  // In the flat layout the name is the server path's last component.
  json::array flat{item("ep-flat", "Flat", dir / "src" / "..", out, "ignored")};
  auto flat_check = json::parse(
      testing::post(backend.port(), "/api/queue/check", queue_body(flat, {{"preserve_structure", false}})).body());
  auto flat_events = events_of(
      testing::post(backend.port(), "/api/queue/start", queue_body(flat, {{"preserve_structure", false}})).body());
  std::map<std::string, std::string> ends;
  for (const auto& event : events)
    if (event.at("type") == "done" || event.at("type") == "error")
      ends[std::string(event.at("id").as_string())] =
          event.at("type") == "done" ? "done" : std::string(event.at("message").as_string());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const std::string id = fmt::format("ep-{}", i);
    SCOPED_TRACE(c.relative_path);
    EXPECT_EQ(ends[id], c.names_no_file ? "Path names no file in the destination folder: '" + c.relative_path + "'"
                        : c.leaves      ? "Path leaves the destination folder: " + c.relative_path
                                        : "done");
    EXPECT_EQ(check.at("item_exists").at(id), false);
  }
  EXPECT_EQ(flat_events.at(1).at("message"), "Path leaves the destination folder: ..");
  EXPECT_EQ(flat_check.at("needed_bytes"), 0);
  EXPECT_EQ(check.at("needed_bytes").as_int64(),
            7 * std::count_if(std::begin(cases), std::end(cases), [](const Case& c) { return !c.leaves; }));
  std::set<std::string> outside;
  for (const auto& entry : fs::recursive_directory_iterator(dir.path()))
    if (!utf8(entry.path()).starts_with(utf8(out / "")) && entry.is_regular_file()) outside.insert(utf8(entry.path()));
  EXPECT_EQ(outside, (std::set<std::string>{utf8(dir / "src" / "e.mkv")}));
}

// The files below `folder`, by their paths relative to it with "/".
std::vector<std::string> files_below(const fs::path& folder) {
  std::vector<std::string> found;
  for (const auto& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) found.push_back(utf8(entry.path().lexically_relative(folder).generic_u8string()));
  std::sort(found.begin(), found.end());
  return found;
}

// The first movie with a file of the sample library and the first season of
// its series 1 run over the sample servers, as the web UI sends them: with
// copy_subtitles, each video's subtitle files beside it and, for the movie,
// those Radarr lists (one in a Subs folder) arrive with it, and nothing else
// (not a listed file gone from disk, another name's, metadata). Without it,
// only the videos. A Radarr that cannot be reached costs only its own files,
// in the check as in the run.
class SampleQueue : public ::testing::Test {
 protected:
  SampleQueue() {
    const sample::SampleLibrary& library = sample.servers.library();
    library.write_files(dir / "media");
    movie = *std::find_if(library.movies.begin(), library.movies.end(), [](const auto& m) { return m.has_file; });
    const sample::SampleSeries& series = library.series.at(0);
    EXPECT_EQ(series.id, 1);
    std::string series_folder = series.folder.substr(series.folder.rfind('/') + 1);
    json::object movie_item = item(fmt::format("movie-{}", movie.id), movie.title, movie.file_path(), dir / "out" / "Movies",
                                   movie.folder.substr(movie.folder.rfind('/') + 1) + "/" + movie.file_name);
    movie_item["movie_folder"] = movie.folder;
    items.push_back(std::move(movie_item));
    for (const sample::SampleEpisode& episode : series.episodes) {
      if (episode.season != 1 || !episode.has_file) continue;
      episodes.push_back(episode);
      items.push_back(item(fmt::format("ep-{}", episode.id), episode.file_name, series.folder + "/" + episode.file_name,
                           dir / "out" / "TV", series_folder + "/" + episode.file_name));
    }
    options = {{"radarr_remote_prefix", library.options.movies_root},
               {"radarr_local_prefix", utf8(dir / "media" / "movies")},
               {"sonarr_remote_prefix", library.options.tv_root},
               {"sonarr_local_prefix", utf8(dir / "media" / "tv")}};
  }

  // What the destination should hold: the videos and, `with_subtitles`, their
  // subtitle files (`radarr` telling whether Radarr's list was had).
  std::vector<std::string> expected_files(bool with_subtitles, bool radarr = true) const {
    std::string movie_folder = movie.folder.substr(movie.folder.rfind('/') + 1) + "/";
    std::string stem = movie_folder + movie.file_name.substr(0, movie.file_name.rfind('.'));
    std::vector<std::string> expected = {"Movies/" + movie_folder + movie.file_name};
    if (with_subtitles) {
      for (std::string tail : {".de.forced.srt", ".de.srt", ".en.idx", ".en.srt", ".en.sub"})
        expected.push_back("Movies/" + stem + tail);
      if (radarr) expected.push_back("Movies/" + movie_folder + "Subs/English.srt");
    }
    std::string series = sample.servers.library().series.at(0).folder;
    series = "TV/" + series.substr(series.rfind('/') + 1) + "/";
    for (const sample::SampleEpisode& episode : episodes) {
      expected.push_back(series + episode.file_name);
      std::string episode_stem = series + episode.file_name.substr(0, episode.file_name.rfind('.'));
      if (with_subtitles) expected.push_back(episode_stem + ".en.srt");
      if (with_subtitles && episode.number == 1) expected.push_back(episode_stem + ".de.forced.srt");
    }
    std::sort(expected.begin(), expected.end());
    return expected;
  }

  json::object check() {
    return json::parse(testing::post(sample.backend.port(), "/api/queue/check", queue_body(items, options)).body())
        .as_object();
  }
  // Each item's end, and its subtitle events' outcomes.
  std::map<std::string, std::string> run() {
    std::map<std::string, std::string> told;
    for (const auto& event : events_of(testing::post(sample.backend.port(), "/api/queue/start", queue_body(items, options)).body())) {
      if (!event.contains("id")) continue;
      std::string& line = told[std::string(event.at("id").as_string())];
      if (event.at("type") == "subtitle") line += std::string(event.at("outcome").as_string()) + " ";
      else if (event.at("type") != "start" && event.at("type") != "progress") line += std::string(event.at("type").as_string());
    }
    return told;
  }
  std::size_t radarr_asks() { return sample.servers.radarr().count("/api/v3/extrafile"); }

  testing::SampleBackend sample;
  TempDir dir;
  sample::SampleMovie movie;
  std::vector<sample::SampleEpisode> episodes;
  json::array items;
  json::object options;
};

TEST_F(SampleQueue, SubtitlesTravelWithTheirVideos) {
  json::object checked = check();
  EXPECT_EQ(checked.at("item_subtitles").at(items[0].at("id").as_string()).at("count"), 6);
  for (std::size_t i = 0; i < episodes.size(); ++i)
    EXPECT_EQ(checked.at("item_subtitles").at(items[i + 1].at("id").as_string()).at("count"), episodes[i].number == 1 ? 2 : 1);
  std::int64_t subtitle_bytes = 0, video_bytes = movie.file_size;
  for (const auto& [id, figures] : checked.at("item_subtitles").as_object()) subtitle_bytes += figures.at("bytes").as_int64();
  for (const auto& episode : episodes) video_bytes += episode.file_size;
  EXPECT_EQ(checked.at("needed_bytes"), video_bytes + subtitle_bytes);
  EXPECT_EQ(radarr_asks(), 1u);
  check();
  EXPECT_EQ(radarr_asks(), 1u) << "the checks that follow take Radarr's list of a moment ago";

  std::map<std::string, std::string> told = run();
  EXPECT_EQ(radarr_asks(), 2u) << "a run asks afresh";
  EXPECT_EQ(told.at(std::string(items[0].at("id").as_string())), "done done done done done done done");
  EXPECT_EQ(files_below(dir / "out"), expected_files(true));
  // Everything is there now: the videos are skipped, and their subtitle files.
  told = run();
  EXPECT_EQ(told.at(std::string(items[0].at("id").as_string())), "skipped skipped skipped skipped skipped skipped skipped");
  EXPECT_EQ(check().at("needed_bytes"), 0);

  fs::remove_all(dir / "out");
  std::size_t asked = radarr_asks();
  options["copy_subtitles"] = false;
  EXPECT_EQ(check().at("item_subtitles"), json::object{});
  for (const auto& [id, end] : run()) EXPECT_EQ(end, "done") << id;
  EXPECT_EQ(files_below(dir / "out"), expected_files(false));
  EXPECT_EQ(radarr_asks(), asked) << "switched off, Radarr is not asked";
}

TEST_F(SampleQueue, ARadarrThatCannotBeReachedCostsOnlyItsFiles) {
  testing::LogCapture log;
  config::AppConfig settings = sample.sample_settings();
  settings.radarr.port = testing::free_port();
  sample.save_settings(settings);
  EXPECT_EQ(check().at("item_subtitles").at(items[0].at("id").as_string()).at("count"), 5);
  for (const auto& [id, end] : run()) EXPECT_TRUE(end.ends_with("done")) << id << ": " << end;
  EXPECT_EQ(files_below(dir / "out"), expected_files(true, false));
  std::vector<std::string> lines = log.lines();
  std::size_t warnings = std::count_if(lines.begin(), lines.end(), [](const std::string& line) {
    return line.find("[WARNING] queue: Subtitles listed by Radarr are left out") != std::string::npos;
  });
  EXPECT_EQ(warnings, 2u) << "once for the check, once for the run";
}

// A backend whose copies work on a file system in memory: a drive of a
// test's own, "/drive", and a server share, "/nas".
class MemoryQueue : public ::testing::Test {
 protected:
  explicit MemoryQueue(services::CopyTuning tuning = {})
      : backend(main::backend_routes(false), {}, std::move(tuning), {}, files) {}

  std::vector<json::object> run(json::array items, json::object options = {}) {
    return events_of(
        testing::post(backend.port(), "/api/queue/start", queue_body(std::move(items), std::move(options))).body());
  }
  json::object check(json::array items, json::object options = {}) {
    return json::parse(
               testing::post(backend.port(), "/api/queue/check", queue_body(std::move(items), std::move(options))).body())
        .as_object();
  }
  static json::object memory_item(std::string id, std::string src, std::string dest_dir, std::string relative_path) {
    return {{"id", id}, {"label", id}, {"src_path", src}, {"dest_dir", dest_dir}, {"relative_path", relative_path}};
  }
  // Each item's last event: "done", "skipped" or the error's message.
  static std::map<std::string, std::string> ends(const std::vector<json::object>& events) {
    std::map<std::string, std::string> result;
    for (const auto& event : events) {
      if (event.at("type") == "error") result[std::string(event.at("id").as_string())] = event.at("message").as_string();
      else if (event.at("type") == "done" || event.at("type") == "skipped")
        result[std::string(event.at("id").as_string())] = event.at("type").as_string();
    }
    return result;
  }

  testing::MemoryFileSystem files;
  TestBackend backend;
};

// A copy that runs out of room removes its partial file, and says so: the
// next, smaller item still fits, as the space check promised, and the drive
// holds no partial file of either. With the record kept in the file or
// beside it.
class FullDrive : public MemoryQueue {
 protected:
  // The large item is large: nothing is written beside it.
  FullDrive() : MemoryQueue({.small_item = 500'000}) {}
};

TEST_F(FullDrive, KeepsNoPartialCopies) {
  for (bool records : {true, false}) {
    SCOPED_TRACE(records ? "records in the file" : "records beside it");
    files.keep_records(records);
    files.set_capacity("/drive", 240'000);
    files.write_file("/nas/big.mkv", std::string(960'000, 'b'));
    files.write_file("/nas/small.mkv", std::string(120'000, 's'));
    auto events = run({memory_item("movie-1", "/nas/big.mkv", "/drive/Movies", "Big/big.mkv"),
                       memory_item("movie-2", "/nas/small.mkv", "/drive/Movies", "Small/small.mkv")});
    EXPECT_EQ(ends(events),
              (std::map<std::string, std::string>{
                  {"movie-1", "[Errno 28] " + std::make_error_code(std::errc::no_space_on_device).message() +
                                  ": '" + utf8(fs::path("/drive/Movies") / "Big/big.mkv") +
                                  "'; the partial copy was removed"},
                  {"movie-2", "done"}}));
    EXPECT_EQ(files.names_in("/drive/Movies/Big"), std::vector<std::string>{});
    EXPECT_EQ(files.names_in("/drive/Movies/Small"), std::vector<std::string>{"small.mkv"});
    files.remove("/drive/Movies/Small/small.mkv");
    files.remove("/nas/big.mkv");
    files.remove("/nas/small.mkv");
  }
}

// Small files written into one folder share the device's flushes: those of
// their bytes, and those of their folder, which covers several renames.
TEST_F(MemoryQueue, SmallFilesOfAFolderShareTheirFlushes) {
  files.set_device_flush_time(std::chrono::milliseconds(2));
  constexpr int kFiles = 16;
  json::array items;
  for (int i = 0; i < kFiles; ++i) {
    std::string name = fmt::format("e{:02}.mkv", i);
    files.write_file("/nas/" + name, std::string(20'000 + i, 'e'));
    items.push_back(memory_item(fmt::format("ep-{}", i), "/nas/" + name, "/drive/TV", "Show/Season 1/" + name));
  }
  files.reset_counts();
  auto events = run(std::move(items));
  EXPECT_EQ(ends(events).size(), static_cast<std::size_t>(kFiles));
  for (const auto& [id, end] : ends(events)) EXPECT_EQ(end, "done") << id;
  testing::MemoryFileSystem::Counts counts = files.counts();
  EXPECT_EQ(counts.file_flushes, kFiles);
  EXPECT_EQ(counts.renames, kFiles);
  EXPECT_LE(counts.folder_flushes, kFiles / 2) << "a folder flush covers several renames";
  EXPECT_LE(counts.device_flushes, 3 * kFiles / 2) << "of " << counts.file_flushes + counts.folder_flushes << " flushes";
}

// A folder flush that fails with an I/O error fails the items whose renames
// it was to make durable: a drive pulled out right after "done" might not
// hold them. The items of other folders are done.
TEST_F(MemoryQueue, AFailedFolderFlushFailsItsItems) {
  files.fail({.call = testing::MemoryFileSystem::Call::flush_folder, .below = "/drive/TV/A", .times = -1});
  json::array items;
  for (std::string folder : {"A", "B", "A"}) {
    std::string id = fmt::format("ep-{}", items.size());
    files.write_file("/nas/" + id + ".mkv", "episode " + id);
    items.push_back(memory_item(id, "/nas/" + id + ".mkv", "/drive/TV", folder + "/" + id + ".mkv"));
  }
  const std::string failed = "[Errno 5] " + std::make_error_code(std::errc::io_error).message() + ": '" +
                             utf8((fs::path("/drive/TV") / "A/ep-0.mkv").parent_path()) + "'";
  EXPECT_EQ(ends(run(std::move(items))),
            (std::map<std::string, std::string>{{"ep-0", failed}, {"ep-1", "done"}, {"ep-2", failed}}));
}

// With copy_subtitles, the subtitle files beside a video go with it once the
// video is there, each by its own skip rule: one missing at the destination
// is copied even when its video is skipped. One that fails ends the item in
// an error that names it, the video staying; without the switch, only the
// video goes. The check counts what the run writes.
TEST_F(MemoryQueue, SubtitlesGoWithTheirVideo) {
  const std::string src = "/nas/Show/Season 1/";
  const std::string de = "e1.de.forced.srt", en = "e1.en.srt", video = "e1.mkv";
  files.write_file(src + video, std::string(1000, 'v'));
  files.write_file(src + en, std::string(100, 'e'));
  files.write_file(src + de, std::string(40, 'd'));
  files.write_file(src + "e2.en.srt", "another episode's");
  files.write_file(src + "e1.nfo", "no subtitle");
  struct Case {
    std::string name;
    std::vector<std::string> there;  // at the destination before, of the source's size
    json::object options;
    std::vector<std::string> failing;  // sources that cannot be opened
    std::string end;                   // "done", "skipped" or the start of the error's message
    std::vector<std::string> subtitles;  // the subtitle events, "{path} {outcome}"
    std::vector<std::string> after;      // at the destination after
    std::int64_t needed = 0, skipped = 0;
  };
  const std::vector<std::string> all = {de, en, video};
  const Case cases[] = {
      {"nothing there", {}, {}, {}, "done", {de + " done", en + " done"}, all, 1140, 0},
      {"the video there, a subtitle missing", {video, de}, {}, {}, "done", {de + " skipped", en + " done"}, all, 100, 1040},
      {"everything there", all, {}, {}, "skipped", {de + " skipped", en + " skipped"}, all, 0, 1140},
      {"everything there, skip off", all, {{"skip_existing", false}}, {}, "done", {de + " done", en + " done"}, all, 1140, 0},
      {"switched off", {}, {{"copy_subtitles", false}}, {}, "done", {}, {video}, 1000, 0},
      {"a subtitle fails", {}, {}, {en}, "Subtitle e1.en.srt: [Errno 5] ", {de + " done", en + " error"}, {de, video}, 1140, 0},
      {"both fail", {}, {}, {en, de}, "Subtitle e1.de.forced.srt: [Errno 5] ", {de + " error", en + " error"}, {video}, 1140, 0},
      {"the video fails", {}, {}, {video}, "[Errno 5] ", {}, {}, 1140, 0},
      {"flat", {}, {{"preserve_structure", false}}, {}, "done", {de + " done", en + " done"}, all, 1140, 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string dest_dir = fmt::format("/drive/{}", i);
    const std::string dest = dest_dir + (c.options.contains("preserve_structure") ? "/" : "/Show/Season 1/");
    for (const std::string& name : c.there) files.write_file(dest + name, *files.read_file(src + name));
    for (const std::string& name : c.failing)
      files.fail({.call = testing::MemoryFileSystem::Call::open, .below = src + name, .times = -1});
    json::array items{memory_item("ep-1", src + video, dest_dir, "Show/Season 1/" + video)};

    json::object checked = check(items, c.options);
    EXPECT_EQ(checked.at("needed_bytes"), c.needed);
    EXPECT_EQ(checked.at("skipped_bytes"), c.skipped);
    EXPECT_EQ(checked.at("item_needed_bytes"), (json::object{{"ep-1", c.needed}}));
    const json::object figures = c.options.contains("copy_subtitles")
                                     ? json::object{}
                                     : json::object{{"ep-1", {{"count", 2}, {"bytes", 140}}}};
    EXPECT_EQ(checked.at("item_subtitles"), figures);

    LogCapture log;
    auto events = run(items, c.options);
    files.clear_faults();
    std::vector<std::string> subtitles;
    for (const auto& event : events) {
      if (event.at("type") != "subtitle") continue;
      EXPECT_EQ(event.at("bytes"), event.at("path").as_string() == en ? 100 : 40);
      EXPECT_EQ(event.contains("message"), event.at("outcome") == "error");
      subtitles.push_back(fmt::format("{} {}", std::string_view(event.at("path").as_string()),
                                      std::string_view(event.at("outcome").as_string())));
    }
    EXPECT_EQ(subtitles, c.subtitles);
    std::string end = ends(events).at("ep-1");
    EXPECT_TRUE(end.starts_with(c.end)) << end;
    EXPECT_EQ(end.ends_with("; and 1 more"), c.name == "both fail") << end;
    EXPECT_EQ(files.names_in(dest), c.after);
    if (!c.after.empty()) {
      EXPECT_EQ(files.read_file(dest + video), std::string(1000, 'v'));
    }

    // A line per subtitle file, in the order of the events.
    std::vector<std::string> lines;
    for (const std::string& line : queue_lines(log))
      if (line.find("] [ep-1] subtitle '") != std::string::npos) lines.push_back(line);
    ASSERT_EQ(lines.size(), c.subtitles.size());
    for (std::size_t n = 0; n < lines.size(); ++n) {
      std::string path = c.subtitles[n].substr(0, c.subtitles[n].find(' '));
      std::string outcome = c.subtitles[n].substr(path.size() + 1);
      std::string head = outcome == "error" ? "[ERROR]" : "[INFO]";
      std::string source = utf8(fs::path(src + video).parent_path() / path);
      EXPECT_TRUE(lines[n].starts_with(head + " [ep-1] subtitle '" + source + "' -> '")) << lines[n];
      std::string tail = outcome == "done" ? path + "' DONE" : outcome == "skipped" ? path + "' SKIPPED (file exists at dest)" : "";
      if (!tail.empty()) EXPECT_TRUE(lines[n].ends_with(tail)) << lines[n];
      else EXPECT_NE(lines[n].find(path + "' ERROR: [Errno 5] "), std::string::npos) << lines[n];
    }
  }
}

}  // namespace
}  // namespace trovella::routers
