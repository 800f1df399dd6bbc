/*
 * Checks the subtitle lookup against a sample Radarr server: which item ids give a movie id, which
 * lists come back, how often the server is asked and how many warnings are logged. The fixture
 * picks two movies with listed subtitles and keeps their ids and expected lists. The tests set
 * faults on the server where needed, ask for both movies, and compare the lists, the request count
 * and the warnings.
 */
#include "services/radarr_subtitles.hpp"

#include "sample_servers/sample_servers.hpp"
#include "testing/run_coroutine.hpp"
#include "testing/test_backend.hpp"

#include <boost/asio/bind_cancellation_slot.hpp>
#include <boost/asio/cancellation_signal.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <gtest/gtest.h>

#include <algorithm>

namespace trovella::services {
namespace {

namespace asio = boost::asio;
using namespace std::chrono_literals;
using sample::Fault;

TEST(RadarrMovieId, OfQueueItemIds) {
  EXPECT_EQ(radarr_movie_id("movie-12"), 12);
  // Each id breaks one rule: no digits, a letter after them, a minus sign, a capital in the
  // prefix, another prefix, a space for the hyphen.
  for (std::string_view id : {"movie-", "movie-1x", "movie--1", "Movie-12", "ep-3", "movie 12"})
    EXPECT_EQ(radarr_movie_id(id), std::nullopt) << id;
}

class RadarrSubtitlesTest : public ::testing::Test {
 protected:
  // What each movie gets, asked one after the other with one RadarrSubtitles.
  std::vector<std::vector<std::string>> ask(const std::vector<std::int64_t>& movie_ids,
                                            std::string host = "127.0.0.1", std::string base_url = "") {
    return testing::run_coroutine([&](boost::asio::any_io_executor executor)
                                      -> boost::asio::awaitable<std::vector<std::vector<std::string>>> {
      // The short time-out lets a test with a 30 s delay fail after 300 ms. Each call of ask()
      // builds a new object, so giving up in one does not carry over to the next.
      RadarrSubtitles radarr(executor, host, servers.radarr().port(), "sample-api-key", base_url,
                             http::ClientTimeouts::all(300ms));
      std::vector<std::vector<std::string>> lists;
      for (std::int64_t id : movie_ids) lists.push_back(co_await radarr.subtitle_paths(id));
      co_await radarr.close();
      co_return lists;
    });
  }

  // The ids of the first two movies with listed subtitles, and their lists.
  void SetUp() override {
    for (const sample::SampleMovie& movie : servers.library().movies) {
      std::vector<std::string> listed;
      for (const sample::SampleExtraFile& file : movie.extra_files)
        if (file.listed && file.type == "subtitle") listed.push_back(file.relative_path);
      // A movie without listed subtitles is passed over: its empty list could not be told from a
      // failed lookup.
      if (listed.empty() || ids.size() == 2) continue;
      // The tests compare lists in order, and the client keeps the server's order, so the expected
      // paths are sorted to match.
      std::sort(listed.begin(), listed.end());
      ids.push_back(movie.id);
      lists.push_back(listed);
    }
    // The tests index ids[0] and ids[1], so they must not run with fewer.
    ASSERT_EQ(ids.size(), 2u);
  }

  std::vector<std::string> warnings() const {
    auto lines = log.lines();
    std::erase_if(lines, [](const std::string& line) { return line.find("[WARNING] queue:") == std::string::npos; });
    return lines;
  }

  sample::SampleServers servers;
  testing::LogCapture log;
  std::vector<std::int64_t> ids;
  std::vector<std::vector<std::string>> lists;
};

TEST_F(RadarrSubtitlesTest, AsksOncePerMovie) {
  EXPECT_EQ(ask(ids), lists);
  EXPECT_EQ(servers.radarr().count("/api/v3/extrafile"), 2u);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(RadarrSubtitlesTest, AMalformedAnswerCostsThatMovieOnly) {
  // The query in the path ties the fault to the first movie; the second is answered as usual. The
  // body is a valid JSON array, but its element lacks relativePath and has a number for type.
  servers.radarr().set_fault("/api/v3/extrafile?movieId=" + std::to_string(ids[0]), Fault{.body = "[{\"type\": 1}]"});
  EXPECT_EQ(ask(ids), (std::vector<std::vector<std::string>>{{}, lists[1]}));
  auto lines = warnings();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_NE(lines[0].find("movie " + std::to_string(ids[0])), std::string::npos) << lines[0];
}

// A Radarr that refuses, or does not answer, is asked once per run: its
// trouble is the server's, and each movie would wait for a time-out.
TEST_F(RadarrSubtitlesTest, ARadarrInTroubleIsAskedOnce) {
  // Two refusals by status, an answer that comes long after the time-out, and a connection that
  // breaks: each must end in the same giving up.
  const Fault faults[] = {Fault{.status = 500}, Fault{.status = 401}, Fault{.delay = 30s},
                          Fault{.drop_connection = true}};
  for (const Fault& fault : faults) {
    // Without a query the fault meets both movies, so the single request counted below shows that
    // the second was never asked for.
    servers.radarr().set_fault("/api/v3/extrafile", fault);
    servers.radarr().clear_requests();
    // The log keeps the warnings of earlier rounds, so each round is measured by how many it adds.
    std::size_t warned = warnings().size();
    EXPECT_EQ(ask(ids), (std::vector<std::vector<std::string>>{{}, {}}));
    EXPECT_EQ(servers.radarr().count("/api/v3/extrafile"), 1u);
    EXPECT_EQ(warnings().size(), warned + 1);
  }
}

// A run looks up several items at once: Radarr is asked in turn, one call at
// a time on its one connection. A call stopped while it waits for its turn
// gives nothing, without a word, and lets the others go on.
TEST_F(RadarrSubtitlesTest, OverlappingCallsAskInTurn) {
  // At 50 ms an answer, the first call is still asking when the stop comes after about 10 ms, so
  // the second is stopped while it waits in line.
  servers.radarr().set_fault("/api/v3/extrafile", Fault{.delay = 50ms});
  auto got = testing::run_coroutine(
      [&](asio::any_io_executor executor) -> asio::awaitable<std::vector<std::vector<std::string>>> {
        RadarrSubtitles radarr(executor, "127.0.0.1", servers.radarr().port(), "sample-api-key", "",
                               http::ClientTimeouts::all(2s));
        // An empty optional means the call has not returned yet; the stopped call ends with an
        // empty list, which counts as returned.
        std::vector<std::optional<std::vector<std::string>>> results(3);
        asio::cancellation_signal stop;
        for (std::size_t i = 0; i < results.size(); ++i) {
          auto done = [&results, i](std::exception_ptr, std::vector<std::string> paths) { results[i] = std::move(paths); };
          // Only the middle call gets the slot, so the stop leaves the first and third alone.
          if (i == 1) asio::co_spawn(executor, radarr.subtitle_paths(ids[1]), asio::bind_cancellation_slot(stop.slot(), done));
          else asio::co_spawn(executor, radarr.subtitle_paths(ids[0]), done);
        }
        asio::steady_timer timer(executor, 10ms);
        co_await timer.async_wait(asio::use_awaitable);
        stop.emit(asio::cancellation_type::terminal);
        // The handlers write into `results`, and the calls use `radarr`, both local here, so all
        // three must have returned before the connection is closed and this coroutine ends.
        while (std::any_of(results.begin(), results.end(), [](const auto& result) { return !result; })) {
          timer.expires_after(5ms);
          co_await timer.async_wait(asio::use_awaitable);
        }
        co_await radarr.close();
        co_return std::vector<std::vector<std::string>>{*results[0], *results[1], *results[2]};
      });
  EXPECT_EQ(got, (std::vector<std::vector<std::string>>{lists[0], {}, lists[0]}));
  // One request each for the first and third calls; the stopped one never reached the server.
  EXPECT_EQ(servers.radarr().count("/api/v3/extrafile"), 2u);
  EXPECT_TRUE(warnings().empty());
}

TEST_F(RadarrSubtitlesTest, NoRadarrToAsk) {
  // With an empty host no client is built, which is a setting and not a fault, so nothing is
  // logged.
  EXPECT_EQ(ask(ids, ""), (std::vector<std::vector<std::string>>{{}, {}})) << "no host set";
  EXPECT_TRUE(warnings().empty());
  EXPECT_EQ(ask(ids, "127.0.0.1", "radarr"), (std::vector<std::vector<std::string>>{{}, {}}))
      << "a base URL without its slash runs into the port";
  // The warning comes from the constructor, so there is one for the object and not one per movie.
  EXPECT_EQ(warnings().size(), 1u);
  EXPECT_EQ(servers.radarr().count("/api/v3/extrafile"), 0u);
}

}  // namespace
}  // namespace trovella::services
