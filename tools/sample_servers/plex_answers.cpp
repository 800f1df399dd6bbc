// The sample Plex Media Server: identity, the library sections and their
// items, in XML. Movies and shows that a legacy agent matched lie in sections
// of their own (4 and 5), named by their guid attribute alone; the current
// agents' sections (1 and 2) name the ids in Guid children. Both movie
// sections also hold a few movies that Radarr does not know, and the legacy
// show section an anime matched by a third-party agent.
#include "sample_servers/sample_answers.hpp"
#include "sample_servers/shared_answers.hpp"

#include <fmt/format.h>

namespace trovella::sample {

namespace {

constexpr std::string_view kXmlStart = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
// Added to the library's own ids to make rating keys: movie 7 becomes 1007, show 3 becomes 5003
// and episode 12 becomes 20012.
constexpr std::int64_t kMovieKeys = 1000, kShowKeys = 5000, kSeasonKeys = 6000, kEpisodeKeys = 20000;

// Callers pass the root element alone; the XML declaration is put in front here.
Answer xml_answer(std::string body, unsigned status = 200) {
  return {status, "text/xml;charset=utf-8", std::string(kXmlStart) + body, {}};
}

// The text starts with a space, so it can follow the previous attribute directly. An item without
// plays gets neither attribute, rather than a count of 0. `salt` spreads the times by an hour per
// step: salt 5 gives 1700000000 + 18000 = 1700018000.
std::string view_attributes(std::int64_t view_count, std::int64_t salt) {
  if (view_count == 0) return "";
  return fmt::format(R"( viewCount="{}" lastViewedAt="{}")", view_count, 1700000000 + salt * 3600);
}

// `id` is the item's rating key and serves for both the Media and its Part. Only the path can hold
// characters that XML reserves, so it alone is escaped.
std::string media(std::int64_t id, const std::string& file, std::int64_t size) {
  return fmt::format(
      R"(<Media id="{0}" duration="6120000" bitrate="8000" width="1920" height="1080" aspectRatio="1.78" )"
      R"(audioChannels="6" audioCodec="dca" videoCodec="h264" videoResolution="1080" container="mkv" )"
      R"(videoFrameRate="24p" videoProfile="high"><Part id="{0}" key="/library/parts/{0}/file.mkv" )"
      R"(duration="6120000" file="{1}" size="{2}" container="mkv" videoProfile="high"/></Media>)",
      id, xml_escape(file), size);
}

// A movie that only Plex has: its TMDB id, its guid, its plays, its section.
struct PlexOnlyMovie {
  std::string title;
  // Without a value, movie_section writes no Guid child even when the request asks for them.
  std::optional<std::int64_t> tmdb_id;
  std::string guid;
  std::int64_t view_count;
  // Last and with a default, so that entries for the current agents' section can leave it out.
  bool legacy_section = false;
};

const std::vector<PlexOnlyMovie> kPlexOnlyMovies = {
    {"Home Video 2019", std::nullopt, "local://90001", 3},
    {"An Older Import", std::nullopt, "com.plexapp.agents.imdb://tt0090001?lang=en", 1},
    {"Watched Elsewhere", 999001, "plex://movie/5d7768000000000000999001", 2},
    {"Family Holiday 2008", std::nullopt,
     "com.plexapp.agents.none://8c3b2f1d7e6a5b4c3d2e1f0a9b8c7d6e5f4a3b2c?lang=xn", 1, true},
};

// The guid of an item that a legacy agent matched, "?lang=en" and all.
std::string legacy_guid(std::string_view agent, const std::string& id) {
  // `id` may carry more than an id: for episodes legacy_show_guid appends "/season/episode", which
  // has to stand before the language.
  return fmt::format("com.plexapp.agents.{}://{}?lang=en", agent, id);
}

std::string movie_guid(const SampleMovie& movie) {
  if (!movie.plex_legacy_agent) return fmt::format("plex://movie/5d7768{:018}", movie.id);
  if (movie.plex_knows_tmdb) return legacy_guid("themoviedb", std::to_string(movie.tmdb_id));
  return legacy_guid("imdb", movie.imdb_id);
}

// One movie of the library as a Video element. `with_guids` matters for the current agents' movies
// alone; a legacy movie is named by its guid attribute whatever the request asks.
std::string movie_video(const SampleMovie& movie, bool with_guids) {
  std::string video = fmt::format(
      R"(<Video ratingKey="{0}" key="/library/metadata/{0}" guid="{1}" )"
      R"(studio="Sample Pictures" type="movie" title="{2}" contentRating="PG-13" summary="" rating="6.5" )"
      R"(audienceRating="7.1" year="{3}" tagline="" thumb="/library/metadata/{0}/thumb/1700000000" )"
      R"(duration="6120000" originallyAvailableAt="{3}-05-01" addedAt="1690000000" updatedAt="1700000000"{4}>)",
      kMovieKeys + movie.id, xml_escape(movie_guid(movie)), xml_escape(movie.title), movie.year,
      view_attributes(movie.view_count, movie.id));
  // The same key as the Video's ratingKey above.
  video += media(kMovieKeys + movie.id, movie.file_path(), movie.file_size);
  for (const std::string& genre : movie.genres) video += fmt::format(R"(<Genre tag="{}"/>)", xml_escape(genre));
  // Only the current agents write Guid children.
  if (with_guids && !movie.plex_legacy_agent) {
    video += fmt::format(R"(<Guid id="imdb://{}"/>)", movie.imdb_id);
    // When Plex does not know the TMDB id, the IMDb id is left to match the movie by.
    if (movie.plex_knows_tmdb) video += fmt::format(R"(<Guid id="tmdb://{}"/>)", movie.tmdb_id);
    // Every fourth movie also has a TVDB id, made from its own: movie 8 gets 300008.
    if (movie.id % 4 == 0) video += fmt::format(R"(<Guid id="tvdb://{}"/>)", 300000 + movie.id);
  }
  return video + "</Video>\n";
}

// The movies of the current agents' section, or of the legacy one.
Answer movie_section(const SampleLibrary& library, const ReceivedRequest& request, bool legacy) {
  // The filter's presence is all that counts. The number it compares with is not read, so it acts
  // as "more than 0 plays".
  bool watched_only = request.query.contains("viewCount>>");
  bool with_guids = request.param("includeGuids") == "1";
  std::string items;
  std::size_t count = 0;
  for (const SampleMovie& movie : library.movies) {
    // Plex lists only what has a file. Comparing the agent flag with `legacy` puts each movie into
    // exactly one of the two sections.
    if (!movie.has_file || movie.plex_legacy_agent != legacy || (watched_only && movie.view_count == 0)) continue;
    items += movie_video(movie, with_guids);
    ++count;
  }
  std::int64_t key = 90000;
  for (const PlexOnlyMovie& movie : kPlexOnlyMovies) {
    // Raised before the filter, so a movie keeps its key whichever section or filter is asked for:
    // "Family Holiday 2008" is 90004 even where the three before it are left out.
    ++key;
    if (movie.legacy_section != legacy || (watched_only && movie.view_count == 0)) continue;
    items += fmt::format(R"(<Video ratingKey="{}" key="/library/metadata/{}" guid="{}" type="movie" title="{}"{}>)",
                         key, key, xml_escape(movie.guid), xml_escape(movie.title),
                         view_attributes(movie.view_count, key));
    if (with_guids && movie.tmdb_id) items += fmt::format(R"(<Guid id="tmdb://{}"/>)", *movie.tmdb_id);
    items += "</Video>\n";
    ++count;
  }
  // `size` is the number of items written, after filtering; the request's matches are sent in one
  // answer, without paging. The section's number and title have to agree with those in sections().
  return xml_answer(fmt::format(
      R"(<MediaContainer size="{0}" allowSync="1" identifier="com.plexapp.plugins.library" )"
      R"(librarySectionID="{1}" librarySectionTitle="{2}" title1="{2}" title2="All Movies" )"
      R"(viewGroup="movie" viewMode="65592">)"
      "\n{3}</MediaContainer>",
      count, legacy ? 4 : 1, legacy ? "Older Movies" : "Movies", items));
}

// A TMDB id made from the series' own: series 3 gets 40003. Guid children and legacy guids both
// take it from here, so they agree.
std::int64_t series_tmdb_id(const SampleSeries& series) { return 40000 + series.id; }

// The legacy agent's guid of a show, or with `/season/episode` of one of its
// episodes: TheTVDB's agent when Plex knows the TVDB id, The Movie
// Database's otherwise.
std::string legacy_show_guid(const SampleSeries& series, const std::string& episode_part = "") {
  if (series.plex_knows_tvdb) return legacy_guid("thetvdb", std::to_string(series.tvdb_id) + episode_part);
  return legacy_guid("themoviedb", std::to_string(series_tmdb_id(series)) + episode_part);
}

// A legacy show names one id, through its agent; a current one names none here, and its ids stand
// in the Guid children.
std::string show_guid(const SampleSeries& series) {
  if (series.plex_legacy_agent) return legacy_show_guid(series);
  return fmt::format("plex://show/5d9c08{:018}", series.id);
}

// A legacy episode has no id of its own in its guid: it is the show's id with season and number. A
// current one has "5e16" and its id padded to 20 digits.
std::string episode_guid(const SampleSeries& series, const SampleEpisode& episode) {
  if (series.plex_legacy_agent) return legacy_show_guid(series, fmt::format("/{}/{}", episode.season, episode.number));
  return fmt::format("plex://episode/5e16{:020}", episode.id);
}

// One show as a Directory element, with its episode counts taken from the episodes themselves.
std::string show_directory(const SampleSeries& series) {
  int episodes = 0, watched = 0;
  for (const SampleEpisode& episode : series.episodes) {
    // A bool adds 0 or 1, so leafCount covers only the episodes that have a file.
    episodes += episode.has_file;
    watched += episode.view_count > 0;
  }
  // A series without a network gets an empty studio, and one without a year gets 2015, so both
  // attributes are present in either case.
  std::string directory = fmt::format(
      R"(<Directory ratingKey="{0}" key="/library/metadata/{0}/children" guid="{1}" )"
      R"(studio="{2}" type="show" title="{3}" contentRating="TV-14" summary="" index="1" rating="8.1" )"
      R"(year="{4}" thumb="/library/metadata/{0}/thumb/1700000000" leafCount="{5}" viewedLeafCount="{6}" )"
      R"(childCount="{7}" addedAt="1690000000" updatedAt="1700000000">)",
      kShowKeys + series.id, xml_escape(show_guid(series)), xml_escape(series.network.value_or("")),
      xml_escape(series.title), series.year.value_or(2015), episodes, watched, series.seasons.size());
  for (const std::string& genre : series.genres) directory += fmt::format(R"(<Genre tag="{}"/>)", xml_escape(genre));
  // Unlike movie_video, this writes the Guid children whether or not the request has includeGuids.
  if (!series.plex_legacy_agent) {
    directory += fmt::format(R"(<Guid id="imdb://{}"/><Guid id="tmdb://{}"/>)", series.imdb_id, series_tmdb_id(series));
    if (series.plex_knows_tvdb) directory += fmt::format(R"(<Guid id="tvdb://{}"/>)", series.tvdb_id);
  }
  return directory + "</Directory>\n";
}

// An episode names its season and show by rating key. The show's matches the one in
// show_directory. The season's is made here: series 3, season 2 gives 6000 + 300 + 2 = 6302, and
// the factor of 100 leaves each series room for seasons 0 to 99. Season 0 is titled "Specials".
std::string episode_video(const SampleSeries& series, const SampleEpisode& episode) {
  std::string video = fmt::format(
      R"(<Video ratingKey="{0}" key="/library/metadata/{0}" parentRatingKey="{1}" grandparentRatingKey="{2}" )"
      R"(guid="{3}" type="episode" title="{4}" grandparentKey="/library/metadata/{2}" )"
      R"(grandparentTitle="{5}" parentTitle="{6}" contentRating="TV-14" summary="" index="{7}" parentIndex="{8}"{9} )"
      R"(duration="2700000" addedAt="1690000000" updatedAt="1700000000">)",
      kEpisodeKeys + episode.id, kSeasonKeys + series.id * 100 + episode.season, kShowKeys + series.id,
      xml_escape(episode_guid(series, episode)), xml_escape(episode.title), xml_escape(series.title),
      episode.season == 0 ? "Specials" : "Season " + std::to_string(episode.season), episode.number,
      episode.season, view_attributes(episode.view_count, episode.id));
  // The episode's file name is joined to its series' folder to give the full path.
  return video + media(kEpisodeKeys + episode.id, series.folder + "/" + episode.file_name, episode.file_size) +
         "</Video>\n";
}

// An anime that a third-party agent matched, in the legacy show section,
// with one watched episode: neither names an id that the watched state uses.
constexpr std::int64_t kAnimeKey = 59001;
// Ends before the language, as the episode's guid needs "/1/1" in between; both places that use it
// append "?lang=en" themselves.
constexpr std::string_view kAnimeGuid = "com.plexapp.agents.hama://anidb-4321";

// The shows, or with type 4 the episodes, of the current agents' section or
// of the legacy one.
Answer show_section(const SampleLibrary& library, const ReceivedRequest& request, bool legacy) {
  std::string items;
  std::size_t count = 0;
  // Type 4 asks for episodes; anything else, or no type, gets the shows.
  if (request.param("type") == "4") {
    bool watched_only = request.query.contains("viewCount>>");
    for (const SampleSeries& series : library.series)
      for (const SampleEpisode& episode : series.episodes)
        if (series.plex_legacy_agent == legacy && episode.has_file && (!watched_only || episode.view_count > 0)) {
          items += episode_video(series, episode);
          ++count;
        }
    // Added without looking at watched_only, since its one episode has a play and passes that
    // filter anyway. The keys after kAnimeKey serve as its season and episode.
    if (legacy) {
      items += fmt::format(
          R"(<Video ratingKey="{0}" key="/library/metadata/{0}" parentRatingKey="{1}" grandparentRatingKey="{2}" )"
          R"(guid="{3}/1/1?lang=en" type="episode" title="Episode 1" grandparentTitle="Sample Anime" )"
          R"(parentTitle="Season 1" index="1" parentIndex="1"{4} duration="1440000" addedAt="1690000000">)"
          "</Video>\n",
          kAnimeKey + 2, kAnimeKey + 1, kAnimeKey, kAnimeGuid, view_attributes(1, kAnimeKey));
      ++count;
    }
  } else {
    // The viewCount filter plays no part for shows, and a series without any files is listed too,
    // with a leafCount of 0.
    for (const SampleSeries& series : library.series) {
      if (series.plex_legacy_agent != legacy) continue;
      items += show_directory(series);
      ++count;
    }
    if (legacy) {
      items += fmt::format(
          R"(<Directory ratingKey="{0}" key="/library/metadata/{0}/children" guid="{1}?lang=en" type="show" )"
          R"(title="Sample Anime" index="1" leafCount="1" viewedLeafCount="1" childCount="1" addedAt="1690000000"/>)"
          "\n",
          kAnimeKey, kAnimeGuid);
      ++count;
    }
  }
  return xml_answer(fmt::format(
      R"(<MediaContainer size="{0}" allowSync="1" identifier="com.plexapp.plugins.library" )"
      R"(librarySectionID="{1}" librarySectionTitle="{2}" title1="{2}" viewGroup="show">)"
      "\n{3}</MediaContainer>",
      count, legacy ? 5 : 2, legacy ? "Older TV Shows" : "TV Shows", items));
}

// A section that is neither movies nor shows, with one fixed artist; it does not depend on the
// library.
Answer music_section() {
  return xml_answer(
      R"(<MediaContainer size="1" allowSync="1" librarySectionID="3" librarySectionTitle="Music" viewGroup="artist">)"
      "\n"
      R"(<Directory ratingKey="80001" key="/library/metadata/80001/children" type="artist" title="Sample Quartet" summary="" index="1"/>)"
      "\n</MediaContainer>");
}

// The size of 5 is written by hand and must match the number of section() calls. Sections 1 and 4
// share a folder, as do 2 and 5, so a path does not tell which section an item lies in.
Answer sections(const SampleLibrary& library) {
  // The key also ends the uuid, which keeps its proper length only while keys have one digit.
  auto section = [](int key, std::string_view type, std::string_view title, std::string_view agent,
                    std::string_view scanner, std::string_view path) {
    return fmt::format(
        R"(<Directory allowSync="1" art="/:/resources/{1}-fanart.jpg" composite="/library/sections/{0}/composite/1700000000" )"
        R"(filters="1" refreshing="0" thumb="/:/resources/{1}.png" key="{0}" type="{1}" title="{2}" agent="{3}" )"
        R"(scanner="{4}" language="en-US" uuid="5a3c1d2e-0000-4000-8000-00000000000{0}" updatedAt="1700000000" )"
        R"(createdAt="1600000000" scannedAt="1700000000" content="1" directory="1" contentChangedAt="4242" hidden="0">)"
        R"(<Location id="{0}" path="{5}"/></Directory>)"
        "\n",
        key, type, title, agent, scanner, xml_escape(path));
  };
  return xml_answer(
      R"(<MediaContainer size="5" allowSync="0" title1="Plex Library">)"
      "\n" +
      section(1, "movie", "Movies", "tv.plex.agents.movie", "Plex Movie", library.options.movies_root) +
      section(2, "show", "TV Shows", "tv.plex.agents.series", "Plex TV Series", library.options.tv_root) +
      section(3, "artist", "Music", "tv.plex.agents.music", "Plex Music", "/data/media/music") +
      section(4, "movie", "Older Movies", "com.plexapp.agents.themoviedb", "Plex Movie Scanner",
              library.options.movies_root) +
      section(5, "show", "Older TV Shows", "com.plexapp.agents.thetvdb", "Plex Series Scanner",
              library.options.tv_root) +
      "</MediaContainer>");
}

// Paths must match exactly. The last argument picks the legacy section of a pair: 4 goes with 1,
// and 5 with 2. An unknown path gets an HTML page rather than XML.
Answer answer(const SampleLibrary& library, const ReceivedRequest& request) {
  if (request.path == "/library/sections") return sections(library);
  if (request.path == "/library/sections/1/all") return movie_section(library, request, false);
  if (request.path == "/library/sections/2/all") return show_section(library, request, false);
  if (request.path == "/library/sections/3/all") return music_section();
  if (request.path == "/library/sections/4/all") return movie_section(library, request, true);
  if (request.path == "/library/sections/5/all") return show_section(library, request, true);
  return {404, "text/html", "<html><head><title>Not Found</title></head><body><h1>404 Not Found</h1></body></html>", {}};
}

}  // namespace

// The handler holds the library through a shared pointer, so the library lives at least as long as
// the handler does.
SampleServer::Handler plex_handler(std::shared_ptr<const SampleLibrary> library, std::string token) {
  // The library's answers depend on the target alone.
  auto library_answer = kept_by([](const ReceivedRequest& request) { return request.target; },
                                [library](const ReceivedRequest& request) { return answer(*library, request); });
  // The token is checked before library_answer is called. That function's key is the target, which
  // leaves out headers, so it could not tell a request with the right header from one without.
  return [library_answer, token](const ReceivedRequest& request) -> Answer {
    // The identity is given before the token check, so a client can find the server without a
    // token.
    if (request.path == "/identity")
      return xml_answer(
          R"(<MediaContainer size="0" apiVersion="1.1.1" claimed="1" )"
          R"(machineIdentifier="0123456789abcdef0123456789abcdef01234567" version="1.40.2.8395-c67dce28e"/>)");
    std::string sent = request.header("X-Plex-Token");
    // The query parameter counts only when the header is missing or empty; a wrong header is not
    // made good by a right parameter.
    if (sent.empty()) sent = request.param("X-Plex-Token");
    if (sent != token)
      return {401, "text/html",
              "<html><head><title>Unauthorized</title></head><body><h1>401 Unauthorized</h1></body></html>", {}};
    return library_answer(request);
  };
}

}  // namespace trovella::sample
