/*
 * Runs RadarrClient against a sample server on the local machine and compares what it gives with
 * the sample library, which serves as the expected truth. Each test passes a small callable to
 * `call`, which hands it to `call_client` together with the server's port, a key and short
 * timeouts. Faults set on the sample server replace its answer for one path, which is how
 * malformed bodies, refusals and silence are produced. The requests the server records then show
 * the path, header and number of calls the client really made. One test queries the sample server
 * directly, so that the fixture itself is held to Radarr's shape.
 */
#include "services/radarr.hpp"

#include "records/record_writer.hpp"
#include "sample_servers/sample_servers.hpp"
#include "services/answer_reader.hpp"
#include "testing/http_test_client.hpp"
#include "testing/run_coroutine.hpp"

#include <boost/asio/error.hpp>
#include <boost/json.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

namespace trovella::services {
namespace {

namespace json = boost::json;
using namespace std::chrono_literals;
using sample::Fault;
using testing::call_client;

// What get_movies hands on and gives.
struct RadarrMovies {
  std::vector<RadarrMovie> movies;
  TmdbIdsByImdbId tmdb_ids_by_imdb_id;
};
// The callback given to the client holds a reference to `list`. That is sound because `list` lives
// in this coroutine's frame until the awaited call is over. Movies arrive one by one through the
// callback, while the id map is the call's own result.
const auto get_movies = [](RadarrClient& radarr) -> boost::asio::awaitable<RadarrMovies> {
  RadarrMovies list;
  list.tmdb_ids_by_imdb_id =
      co_await radarr.get_movies([&list](const RadarrMovie& movie) { list.movies.push_back(movie); });
  co_return list;
};
constexpr auto get_tags = [](RadarrClient& radarr) { return radarr.get_tags(); };
constexpr auto test_connection = [](RadarrClient& radarr) { return radarr.test_connection(); };
// Short enough that a fault with a 30 s delay ends as a timeout after 0.3 s. ConnectionTestSaysWhy
// expects that very figure in its text, so a change here has to be made there too.
constexpr auto kShort = http::ClientTimeouts::all(300ms);

// GoogleTest builds a new fixture for each test, so `servers` starts without the faults and
// recorded requests of earlier tests. Within one test both persist, which matters wherever
// requests are counted or a path is asked twice.
class RadarrClientTest : public ::testing::Test {
 protected:
  // The result type follows from `what`, so one helper serves movies, tags, subtitle paths and the
  // connection test. The default key is the one the sample server accepts; tests of a refusal pass
  // "wrong" instead.
  template <class Call>
  auto call(Call what, std::string api_key = "sample-api-key", std::string base_url = "") {
    return call_client<RadarrClient>(what, "127.0.0.1", servers.radarr().port(), api_key, base_url, kShort);
  }
  // The movie list answers `body` instead of the library.
  void answer_movies(std::string body) {
    // The loops below call this once per case and rely on the newest fault for a path taking the
    // place of the one before.
    servers.radarr().set_fault("/api/v3/movie", Fault{.body = std::move(body)});
  }

  sample::SampleServers servers;
};

TEST_F(RadarrClientTest, ListsTheMoviesWithFilesOfARealAnswer) {
  RadarrMovies list = call(get_movies);
  const std::vector<RadarrMovie>& movies = list.movies;
  const sample::SampleLibrary& library = servers.library();
  std::vector<const sample::SampleMovie*> with_files;
  // An unordered multimap compares equal whatever the insertion order, and it keeps every pair
  // when two movies share an IMDb id.
  std::unordered_multimap<std::string, std::int64_t> tmdb_ids_by_imdb_id;
  for (const auto& movie : library.movies) {
    if (!movie.has_file) continue;
    with_files.push_back(&movie);
    tmdb_ids_by_imdb_id.emplace(movie.imdb_id, movie.tmdb_id);
  }
  EXPECT_EQ(list.tmdb_ids_by_imdb_id, tmdb_ids_by_imdb_id);
  // Without a movie that lacks a file, the comparison would also pass for a client that filters
  // nothing.
  ASSERT_LT(with_files.size(), library.movies.size()) << "the sample has movies without files";
  ASSERT_EQ(movies.size(), with_files.size());
  // Comparing by index also checks that the client keeps the order of the server's list. The sizes
  // were asserted just before, so `with_files[i]` stays in range.
  for (std::size_t i = 0; i < movies.size(); ++i) {
    const sample::SampleMovie& expected = *with_files[i];
    SCOPED_TRACE(expected.title);
    EXPECT_EQ(movies[i].id, expected.id);
    EXPECT_EQ(movies[i].title, expected.title);
    EXPECT_EQ(movies[i].year, expected.year);
    EXPECT_EQ(movies[i].tmdbId, expected.tmdb_id);
    EXPECT_EQ(movies[i].genres, expected.genres);
    EXPECT_EQ(movies[i].tags, expected.tags);
    EXPECT_EQ(movies[i].filePath, expected.file_path());
    EXPECT_EQ(movies[i].fileSizeBytes, expected.file_size);
    EXPECT_EQ(movies[i].quality, expected.quality);
    EXPECT_EQ(movies[i].folderPath, expected.folder);
    // The sample's poster path is relative, so the expected URL has the server's address in front
    // of it. A movie without a poster must give no value rather than a bare address.
    EXPECT_EQ(movies[i].posterUrl, expected.has_poster ? std::optional(servers.radarr().address() +
                                                                       expected.poster_url())
                                                       : std::nullopt);
  }
  auto requests = servers.radarr().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].path, "/api/v3/movie");
  // Shows that the answer travelled compressed, so the comparisons above cover unpacking as well
  // as parsing.
  EXPECT_TRUE(requests[0].answered_with_gzip);
}

// Each case serves a list of one movie and compares the resulting record as JSON. An empty
// `record` means that the movie must be left out without an error.
TEST_F(RadarrClientTest, BuildsRecordsFromPresentAndMissingKeys) {
  // Has no braces of its own: each case adds them and appends further members after a comma.
  const std::string kept = R"("id": 7, "title": "Tōkyō", "year": 2001, "hasFile": true)";
  // Missing keys and nulls must both end in this record: 0 for the number, empty lists and texts,
  // and null only for the poster.
  const std::string defaults =
      R"({"id":7,"title":"Tōkyō","year":2001,"tmdbId":0,"genres":[],"tags":[],)"
      R"("filePath":"/m/t.mkv","fileSizeBytes":10,"quality":"","posterUrl":null,"folderPath":""})";
  struct Case {
    std::string name;
    std::string movie;   // one element of Radarr's movie list
    std::string record;  // what get_movies gives for it; "" when it is left out
  };
  // The cases fall into three groups: movies that give the default record, one with every key set,
  // and movies left out. The last entry lacks even id and title, yet must be skipped quietly, so
  // the check for a file has to come before the check for required keys.
  const Case cases[] = {
      {"only the required keys", "{" + kept + R"(, "movieFile": {"path": "/m/t.mkv", "size": 10}})", defaults},
      {"nulls where values may be missing",
       "{" + kept + R"(, "tmdbId": null, "imdbId": null, "genres": null, "tags": null, "images": null, "path": null,
            "movieFile": {"path": "/m/t.mkv", "size": 10, "quality": null}})",
       defaults},
      {"every key, the first poster wins",
       "{" + kept + R"(, "tmdbId": 603, "imdbId": "tt0133093", "genres": ["Action", "Drama"], "tags": [1, 2],
            "path": "/m",
            "images": [{"coverType": "fanart", "remoteUrl": "http://f"},
                       {"coverType": "poster", "remoteUrl": "http://p1"},
                       {"coverType": "poster", "remoteUrl": "http://p2"}],
            "movieFile": {"path": "/m/t.mkv", "size": 10, "quality": {"quality": {"name": "Bluray-1080p"}}}})",
       R"({"id":7,"title":"Tōkyō","year":2001,"tmdbId":603,"genres":["Action","Drama"],"tags":[1,2],)"
       R"("filePath":"/m/t.mkv","fileSizeBytes":10,"quality":"Bluray-1080p","posterUrl":"http://p1",)"
       R"("folderPath":"/m"})"},
      {"a quality without its name",
       "{" + kept + R"(, "movieFile": {"path": "/m/t.mkv", "size": 10, "quality": {"quality": {}}}})", defaults},
      {"a poster without remoteUrl",
       "{" + kept + R"(, "images": [{"coverType": "poster", "url": "/p"}], "movieFile": {"path": "/m/t.mkv", "size": 10}})",
       defaults},
      {"no poster among the images",
       "{" + kept + R"(, "images": [{"coverType": "banner", "remoteUrl": "http://b"}], "movieFile": {"path": "/m/t.mkv", "size": 10}})",
       defaults},
      {"movieFile null", "{" + kept + R"(, "movieFile": null})", ""},
      {"movieFile empty", "{" + kept + R"(, "movieFile": {}})", ""},
      {"hasFile false", R"({"id": 7, "title": "T", "year": 2001, "hasFile": false, "movieFile": {"path": "/m", "size": 1}})", ""},
      {"hasFile missing", R"({"id": 7, "title": "T", "year": 2001, "movieFile": {"path": "/m", "size": 1}})", ""},
      {"left out before its keys are needed", R"({"hasFile": false})", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    answer_movies("[" + c.movie + "]");
    std::vector<RadarrMovie> movies = call(get_movies).movies;
    if (c.record.empty()) {
      EXPECT_TRUE(movies.empty());
    } else {
      ASSERT_EQ(movies.size(), 1u);
      // Both sides are parsed first, so the order of members and the spacing of the text do not
      // matter, only the values.
      EXPECT_EQ(json::parse(records::json_text(movies[0])), json::parse(c.record));
    }
  }
}

TEST_F(RadarrClientTest, MalformedAnswersFailOutsideTheClientCategory) {
  // A valid file part, so that in the bodies using it the fault lies in the year or the id alone.
  // It also keeps those movies from being skipped as having no file, which would hide the fault.
  const std::string file = R"("hasFile": true, "movieFile": {"path": "/m", "size": 1})";
  const std::string bodies[] = {
      "not json",
      R"({"movies": []})",
      R"([{"id": 1, "title": "T", )" + file + "}]",
      R"([{"id": 1, "title": "T", "year": null, )" + file + "}]",
      R"([{"id": "abc", "title": "T", "year": 2000, )" + file + "}]",
      R"([{"id": 1, "title": "T", "year": 2000, "hasFile": true, "movieFile": {"size": 1}}])",
      R"([{"id": 1, "title": "T", "year": 2000, "hasFile": "yes", "movieFile": {"path": "/m", "size": 1}}])",
      R"([{"id": 1, "title": "T", "year": 2000, "hasFile": true, "movieFile": "/m"}])",
  };
  for (const std::string& body : bodies) {
    SCOPED_TRACE(body);
    answer_movies(body);
    // The exact type matters: these answers arrived with a good status, so they must not surface
    // as the http errors that stand for refusals and lost connections.
    EXPECT_THROW(call(get_movies), MalformedAnswer);
  }
  // Tags go through the same strictness: an entry with an id but no label fails the whole list.
  servers.radarr().set_fault("/api/v3/tag", Fault{.body = R"([{"id": 1}])"});
  EXPECT_THROW(call(get_tags), MalformedAnswer);
}

TEST(RadarrClient, BaseUrlWithAndWithoutTrailingSlash) {
  // Needs its own server, as the fixture's one is not set up with a base path.
  sample::SampleServers servers({.radarr_url_base = "/radarr"});
  // Both spellings must lead to the same request path, with exactly one slash between the base and
  // "api".
  for (std::string base_url : {"/radarr", "/radarr/"}) {
    SCOPED_TRACE(base_url);
    // The log is emptied in each pass so that `at(0)` below is the request of this spelling and
    // not of the one before.
    servers.radarr().clear_requests();
    auto list = call_client<RadarrClient>(get_movies, "127.0.0.1", servers.radarr().port(),
                                          servers.options().api_key, base_url, kShort);
    EXPECT_FALSE(list.movies.empty());
    EXPECT_EQ(servers.radarr().requests().at(0).path, "/radarr/api/v3/movie");
  }
  EXPECT_THROW(call_client<RadarrClient>(get_movies, "127.0.0.1", servers.radarr().port(),
                                         servers.options().api_key, std::string(), kShort),
               http::StatusError)
      << "without the base URL the root is asked, where this server has nothing";
}

TEST_F(RadarrClientTest, AWrongKeyEmptiesTheTagsButFailsTheMovieList) {
  std::vector<Tag> tags = call(get_tags);
  ASSERT_EQ(tags.size(), servers.library().movie_tags.size());
  EXPECT_EQ(tags[4].label, servers.library().movie_tags[4].label);

  // The client turns a refused tag request into an empty list, whereas the same key makes the
  // movie list throw below.
  EXPECT_TRUE(call(get_tags, "wrong").empty());
  // Written as try and catch because the status and the text of the exception are checked, which
  // EXPECT_THROW alone does not offer.
  try {
    call(get_movies, "wrong");
    ADD_FAILURE() << "a refused movie list is a failure";
  } catch (const http::StatusError& e) {
    EXPECT_EQ(e.status(), 401u);
    EXPECT_EQ(std::string(e.what()),
              "Client error '401 Unauthorized' for url '" + servers.radarr().address() + "/api/v3/movie'");
  }
}

TEST_F(RadarrClientTest, RedirectsAndSilenceAreClientFailures) {
  servers.radarr().set_fault("/api/v3/movie", Fault{.status = 302, .headers = {{"Location", "/login"}}});
  EXPECT_THROW(call(get_movies), http::StatusError);
  // A single request shows that the client did not follow the redirect to /login but reported the
  // 302 itself.
  EXPECT_EQ(servers.radarr().requests().size(), 1u);

  servers.radarr().set_fault("/api/v3/movie", Fault{.delay = 30s});
  EXPECT_THROW(call(get_movies), http::ClientError);
}

TEST_F(RadarrClientTest, ConnectionTestSaysWhy) {
  // Reduces both outcomes to one text, so that a success and a failure can be compared the same
  // way.
  auto error_of = [](const ConnectionTestResult& result) {
    const auto* failure = std::get_if<ConnectionFailure>(&result);
    return failure ? failure->error : "connected";
  };
  EXPECT_EQ(error_of(call(test_connection)), "connected");
  // Nothing follows the colon and space here, as the refusal carries no text to quote.
  EXPECT_EQ(error_of(call(test_connection, "wrong")), "HTTP 401: ");

  // 500 characters, the first 250 of them two bytes long.
  std::string body;
  for (int i = 0; i < 250; ++i) body += "\xc3\xa9";
  body += std::string(250, 'x');
  servers.radarr().set_fault("/api/v3/system/status", Fault{.status = 401, .body = body});
  // The cut is counted in bytes: 400 bytes are 200 of the two-byte characters, and none of the x's
  // are reached. Counted in characters it would be 250 of them plus 150 x's, or 650 bytes.
  EXPECT_EQ(error_of(call(test_connection)), "HTTP 401: " + body.substr(0, 400));

  // A server that does not answer: where, and the system's reason.
  servers.radarr().set_fault("/api/v3/system/status", Fault{.delay = 30s});
  EXPECT_EQ(error_of(call(test_connection)),
            "No answer from 127.0.0.1:" + std::to_string(servers.radarr().port()) + ": no answer within 0.3 s");

  // Nobody listens on this port, so the connection is refused at once instead of running into the
  // timeout.
  std::uint16_t nobody = testing::free_port();
  auto refused = call_client<RadarrClient>(test_connection, "127.0.0.1", nobody, std::string("k"),
                                           std::string(), kShort);
  // The system's wording differs between platforms, so the expected text is taken from the error
  // code rather than spelled out.
  EXPECT_EQ(error_of(refused), "No answer from 127.0.0.1:" + std::to_string(nobody) + ": " +
                                   boost::system::error_code(boost::asio::error::connection_refused).message());
}


// The first movie with a file carries every kind of extra file the sample has.
const sample::SampleMovie& movie_with_extras(const sample::SampleLibrary& library) {
  for (const sample::SampleMovie& movie : library.movies)
    if (movie.has_file) return movie;
  throw std::logic_error("the sample has no movie with a file");
}

// Binds the id by value and leaves a callable that takes only the client, the form `call` expects.
auto subtitle_paths_of(std::int64_t movie_id) {
  return [movie_id](RadarrClient& radarr) { return radarr.get_subtitle_paths(movie_id); };
}

TEST_F(RadarrClientTest, ListsAMoviesSubtitleFilesOnly) {
  const sample::SampleMovie& movie = movie_with_extras(servers.library());
  std::vector<std::string> expected;
  for (const sample::SampleExtraFile& file : movie.extra_files)
    if (file.listed && file.type == "subtitle") expected.push_back(file.relative_path);
  // The client is expected to give the paths sorted, whatever order the sample library holds them
  // in.
  std::sort(expected.begin(), expected.end());
  ASSERT_GE(expected.size(), 5u);
  EXPECT_EQ(call(subtitle_paths_of(movie.id)), expected);
  auto requests = servers.radarr().requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].target, "/api/v3/extrafile?movieId=" + std::to_string(movie.id));
  // The key travels in this header, and the exact target above shows that it is not part of the
  // query.
  EXPECT_EQ(requests[0].header("X-Api-Key"), "sample-api-key");

  EXPECT_TRUE(call(subtitle_paths_of(999999)).empty()) << "an unknown movie has none";
}

// What the sample answers is what Radarr answers: subtitles, then metadata,
// then other files, each by path; language tags and title for subtitles
// only, the title left out when there is none.
TEST_F(RadarrClientTest, TheSampleExtraFilesHaveRadarrsShape) {
  const sample::SampleMovie& movie = movie_with_extras(servers.library());
  // `query` is appended after the key, so it has to begin with "&".
  auto answer = [&](const std::string& query) {
    auto response = testing::get(servers.radarr().port(), "/api/v3/extrafile?apikey=sample-api-key" + query);
    EXPECT_EQ(response.result_int(), 200) << query;
    return json::parse(response.body());
  };
  json::array files = answer("&movieId=" + std::to_string(movie.id)).as_array();
  // Pairs of type rank and path. Pairs compare by rank first, so one sorted check at the end
  // covers both the order of the types and the order of paths within each.
  std::vector<std::pair<int, std::string>> order;
  bool titled = false;
  for (const json::value& file : files) {
    std::string type(file.at("type").as_string()), path(file.at("relativePath").as_string());
    SCOPED_TRACE(path);
    order.emplace_back(type == "subtitle" ? 0 : type == "metadata" ? 1 : 2, path);
    const json::value* title = file.as_object().if_contains("title");
    // The keys are compared as a list, so their order counts. A subtitle with a title must have
    // movieId, movieFileId, relativePath, extension, languageTags, title, type, id.
    std::vector<std::string> keys, expected{"movieId", "movieFileId", "relativePath", "extension"};
    for (const auto& member : file.as_object()) keys.emplace_back(member.key());
    if (type == "subtitle") expected.push_back("languageTags");
    if (title) expected.push_back("title");
    expected.insert(expected.end(), {"type", "id"});
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(file.at("movieId"), movie.id);
    // The extension keeps its dot: "Subs/English.srt" gives ".srt".
    EXPECT_EQ(file.at("extension"), json::value(path.substr(path.rfind('.'))));
    if (title) {
      EXPECT_EQ(path, "Subs/English.srt");
      titled = true;
    }
  }
  // Guards against a sample without any title, in which case the check inside the loop would never
  // run.
  EXPECT_TRUE(titled);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
  ASSERT_FALSE(order.empty());
  EXPECT_EQ(order.back().first, 2) << "the sample lists each type";
  EXPECT_EQ(answer("&movieId=999999"), json::array{});
}

TEST_F(RadarrClientTest, SubtitleListFailures) {
  // Tells apart an answer with a bad status, no usable answer at all, and an answer that cannot be
  // read.
  enum class Outcome { status, client, malformed };
  struct Case {
    std::string name;
    Fault fault;
    Outcome outcome;
  };
  const Case cases[] = {
      {"refused", Fault{.status = 500}, Outcome::status},
      {"redirected", Fault{.status = 302, .headers = {{"Location", "/login"}}}, Outcome::status},
      {"a page, not JSON", Fault{.body = "<html>Radarr</html>"}, Outcome::malformed},
      {"an object, not a list", Fault{.body = R"({"message": "NotFound"})"}, Outcome::malformed},
      {"an entry without its path", Fault{.body = R"([{"type": "subtitle"}])"}, Outcome::malformed},
      {"a path that is no text", Fault{.body = R"([{"relativePath": 5, "type": "subtitle"}])"}, Outcome::malformed},
      {"a type that is null", Fault{.body = R"([{"relativePath": "a.srt", "type": null}])"}, Outcome::malformed},
      {"no answer at all", Fault{.drop_connection = true}, Outcome::client},
      {"silence", Fault{.delay = 30s}, Outcome::client},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    servers.radarr().set_fault("/api/v3/extrafile", c.fault);
    // StatusError is caught before ClientError because a bad status is a ClientError too; in the
    // other order every status case would count as `client`.
    try {
      call(subtitle_paths_of(1));
      ADD_FAILURE() << "no failure";
    } catch (const http::StatusError&) {
      EXPECT_EQ(c.outcome, Outcome::status);
    } catch (const http::ClientError&) {
      EXPECT_EQ(c.outcome, Outcome::client);
    } catch (const MalformedAnswer&) {
      EXPECT_EQ(c.outcome, Outcome::malformed);
    }
  }
  // The last case left a 30 s silence on this path. Without clearing it, the call below would time
  // out instead of meeting the refusal of the key.
  servers.radarr().clear_faults();
  EXPECT_THROW(call(subtitle_paths_of(1), "wrong"), http::StatusError);
}

}  // namespace
}  // namespace trovella::services
