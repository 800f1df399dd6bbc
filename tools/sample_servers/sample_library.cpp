/*
 * Builds a made-up media library from a seed and can write small matching files for it to disk.
 * Generation takes its random values from one Random passed by reference, first for the movies,
 * then the series, then the extra watched seasons, so adding, removing or reordering a draw
 * changes what comes after it. Details that must not disturb that sequence are worked out from ids
 * or positions instead. Writing draws nothing: it walks the finished library, maps server paths to
 * folders below a local root and gives each file its recorded size.
 */
#include "sample_servers/sample_library.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <fstream>
#include <stdexcept>
#include <string_view>

namespace trovella::sample {

namespace {

// splitmix64: the same sequence on every platform for the same seed.
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}

  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Both ends are included: between(1, 3) takes a remainder by 3, which is 0 to 2, and adds 1.
  // `high` must not be below `low`; at low - 1 the divisor would be zero.
  std::int64_t between(std::int64_t low, std::int64_t high) {
    return low + static_cast<std::int64_t>(next() % static_cast<std::uint64_t>(high - low + 1));
  }
  // True for the draws 0 to percent - 1, so chance(20) holds for 20 of the 100 values. It uses up
  // one draw whatever the outcome.
  bool chance(int percent) { return between(0, 99) < percent; }
  const std::string& pick(const std::vector<std::string>& items) {
    // The list must not be empty, or the remainder divides by zero.
    return items[next() % items.size()];
  }
  // `count` different entries of `items`, in the order of `items`.
  std::vector<std::string> several(const std::vector<std::string>& items, std::size_t count) {
    std::vector<bool> taken(items.size());
    // A repeated index is drawn again without counting, so the number of draws varies: for a count
    // of 2, the draws 5, 5, 1 take three turns and give entries 1 and 5. The second condition ends
    // the loop when `count` exceeds the list.
    for (std::size_t chosen = 0; chosen < count && chosen < items.size();) {
      std::size_t at = next() % items.size();
      if (!taken[at]) taken[at] = true, ++chosen;
    }
    std::vector<std::string> result;
    for (std::size_t i = 0; i < items.size(); ++i)
      if (taken[i]) result.push_back(items[i]);
    return result;
  }

 private:
  std::uint64_t state_;
};

// An entry is chosen by a remainder over the list's length, so adding, removing or moving words
// here or in the lists below gives other libraries for the same seeds.
const std::vector<std::string> kFirstWords = {
    "The Silent", "Midnight", "Crimson", "Last",     "Hidden",    "Broken", "Golden",
    "Distant",    "Frozen",   "Wild",    "Electric", "Paper",     "Iron",   "Velvet",
    "Hollow",     "Bright",   "Lost",    "Burning",  "Quiet",     "Endless", "Café",
    "Über",       "Señor",    "Ærø",     "Nocturne", "Северный", "東京",   "Île"};
const std::vector<std::string> kSecondWords = {
    "Harbor",  "Garden",   "Horizon", "Engine",  "River",    "Kingdom", "Letters", "Signal",
    "Mirror",  "Orchard",  "Lantern", "Frontier", "Station", "Machine", "Voyage",  "Archive",
    "Carnival", "Compass", "Lumière", "Straße",  "Mañana",   "Фонарь",  "の夜",    "Reykjavík"};
const std::vector<std::string> kEpisodeWords = {
    "Pilot",  "Homecoming", "The Offer", "Crossroads", "Ashes", "Reunion", "Deadline",
    "Echoes", "Thaw",       "Départ",    "Ghosts",     "Tide",  "Ruins",   "Finale"};
const std::vector<std::string> kGenres = {
    "Action",  "Adventure", "Animation", "Comedy",  "Crime",   "Documentary",
    "Drama",   "Family",    "Fantasy",   "History", "Horror",  "Music",
    "Mystery", "Romance",   "Science Fiction", "Thriller", "War", "Western"};
const std::vector<std::string> kQualities = {"Bluray-1080p", "Bluray-2160p", "WEBDL-1080p",
                                             "WEBRip-720p",  "HDTV-720p",    "DVD",
                                             "Remux-1080p"};
const std::vector<std::string> kNetworks = {"HBO", "BBC One", "NHK", "Arte",
                                            "Netflix", "AMC", "ZDF", "Canal+"};

constexpr std::int64_t kKiB = 1024;

// The two lists give 28 * 24 = 672 pairs. Above that many items, every third index gets a number
// of its own, without a draw: index 1 gives 2, index 4 gives 3, index 7 gives 4.
std::string title(Random& random, std::size_t index, std::size_t count) {
  std::string text = random.pick(kFirstWords) + " " + random.pick(kSecondWords);
  // Large libraries need more titles than the words give.
  if (count > kFirstWords.size() * kSecondWords.size() && index % 3 == 1)
    text += " " + std::to_string(index / 3 + 2);
  return text;
}

// Draws once for each tag, chosen or not. The result keeps the order of `tags` and may be empty.
std::vector<std::int64_t> some_tags(Random& random, const std::vector<SampleTag>& tags) {
  std::vector<std::int64_t> ids;
  for (const SampleTag& tag : tags)
    if (random.chance(20)) ids.push_back(tag.id);
  return ids;
}

std::string two_digits(int number) {
  return (number < 10 ? "0" : "") + std::to_string(number);
}

// The file fields are filled in even when has_file comes out false, so readers must check has_file
// before using them.
SampleMovie make_movie(Random& random, std::int64_t id, std::size_t count,
                       const LibraryOptions& options, const std::vector<SampleTag>& tags) {
  SampleMovie movie;
  movie.id = id;
  movie.title = title(random, static_cast<std::size_t>(id), count);
  movie.year = static_cast<int>(random.between(1950, 2024));
  // Steps of 10 with 0 to 9 added keep these ids apart: movie 3 gets 10030 to 10039, movie 4
  // starts at 10040.
  movie.tmdb_id = 10000 + id * 10 + random.between(0, 9);
  movie.imdb_id = "tt" + std::to_string(1000000 + id * 13);
  movie.genres = random.several(kGenres, static_cast<std::size_t>(random.between(1, 3)));
  movie.tags = some_tags(random, tags);
  std::string name = movie.title + " (" + std::to_string(movie.year) + ")";
  movie.folder = options.movies_root + "/" + name;
  movie.has_file = random.chance(88);
  movie.quality = random.pick(kQualities);
  movie.file_name = name + " [" + movie.quality + "].mkv";
  movie.file_size = random.between(200, 6 * 1024) * kKiB;
  // 10 to 40 percent of the file: 200 KiB is 204800 bytes, a hundredth is 2048, and a draw of 25
  // gives 51200. Otherwise it stays 0, which write_files takes as no extra video.
  if (random.chance(12)) movie.extra_size = movie.file_size / 100 * random.between(10, 40);
  movie.has_poster = random.chance(92);
  movie.fanart_first = random.chance(50);
  if (random.chance(35)) movie.view_count = random.between(1, 4);
  // Not drawn, so that the rest of the library stays as the seed gives it.
  movie.plex_legacy_agent = id % 5 == 0;
  // False for ids 6, 15, 24 and so on. Id 15 is the first that also has the legacy agent, and so
  // covers the guid that falls back to the IMDb id.
  movie.plex_knows_tmdb = id % 9 != 6;
  return movie;
}

SampleExtraFile subtitle(std::string relative_path, std::int64_t size,
                         std::vector<std::string> language_tags = {}, std::string title = {}) {
  return {.relative_path = std::move(relative_path), .type = "subtitle",
          .language_tags = std::move(language_tags), .title = std::move(title), .size = size};
}

// Cuts at the last dot; a name without one comes back whole, because rfind then gives npos.
std::string without_extension(const std::string& name) { return name.substr(0, name.rfind('.')); }

// What goes with the movies' files, by their place among the movies with a
// file (not drawn, so that the rest of the library stays as the seed gives
// it). The first has every kind a copy has to tell apart: languages, a
// forced one, an .idx/.sub pair, one in a Subs folder that only Radarr
// lists, one Radarr lists that is not on disk, a file of another name, and
// metadata and other extra files; the others have a language or two, or
// none.
void add_movie_extras(std::vector<SampleMovie>& movies) {
  std::size_t place = 0;
  for (SampleMovie& movie : movies) {
    if (!movie.has_file) continue;
    std::string stem = without_extension(movie.file_name);
    // The remainder binds before the sum, giving 24 to 63 KiB: for id 6, 42 % 40 is 2 and the size
    // is 26 KiB. The `size - kKiB` further down therefore stays positive.
    std::int64_t size = (24 + movie.id * 7 % 40) * kKiB;
    auto& files = movie.extra_files;
    if (place == 0) {
      // The order matters: the lines after the list reach two entries by index 6 and 7, so an
      // entry put in before them would shift the flags to the wrong files.
      files = {subtitle(stem + ".en.srt", size),
               subtitle(stem + ".de.srt", size + kKiB),
               subtitle(stem + ".de.forced.srt", 6 * kKiB, {"forced"}),
               subtitle(stem + ".en.idx", 9 * kKiB),
               subtitle(stem + ".en.sub", 240 * kKiB),
               subtitle("Subs/English.srt", size + 2 * kKiB, {}, "English"),
               subtitle(stem + ".fr.srt", size),
               subtitle("other-movie.srt", size),
               {.relative_path = stem + ".nfo", .type = "metadata", .size = 2 * kKiB},
               {.relative_path = "notes.txt", .type = "other", .size = kKiB}};
      files[6].on_disk = false;  // listed, but gone from the folder
      files[7].listed = false;   // of another name, and no subtitle of this movie
    } else if (place % 4 == 1) {
      // Places 1, 5, 9 and so on. Places 4, 8 and so on match no branch and keep an empty list.
      files = {subtitle(stem + ".en.srt", size), subtitle(stem + ".es.srt", size - kKiB)};
    } else if (place % 4 == 2) {
      files = {subtitle(stem + ".en.srt", size),
               {.relative_path = stem + ".nfo", .type = "metadata", .size = 2 * kKiB}};
    } else if (place % 4 == 3) {
      files = {subtitle(stem + ".en.srt", size)};
      files[0].listed = false;  // put there by hand: only its name tells
    }
    ++place;
  }
}

// Every seventh series has files only among its specials, so that Trovella
// does not list it.
bool specials_only(std::int64_t series_id) { return series_id % 7 == 3; }

// `series` must already have its id, title, runtime and quality, which the episode is built from.
// Draws behind a && are skipped when its left side is false, so the number of draws differs
// between episodes.
SampleEpisode make_episode(Random& random, const SampleSeries& series, std::int64_t id, int season,
                           int number, bool downloaded) {
  SampleEpisode episode;
  episode.id = id;
  episode.season = season;
  episode.number = number;
  if (random.chance(95)) episode.title = random.pick(kEpisodeWords);
  if (random.chance(85)) episode.runtime = series.runtime.value_or(30);
  episode.has_file = downloaded && random.chance(90);
  std::string folder = season == 0 ? "Specials" : "Season " + two_digits(season);
  // Season 2, number 5, titled Thaw gives "Season 02/Iron Harbor - S02E05 - Thaw [DVD].mkv";
  // without a title, the " - " before it goes too.
  episode.file_name = folder + "/" + series.title + " - S" + two_digits(season) + "E" +
                      two_digits(number) + (episode.title.empty() ? "" : " - " + episode.title) +
                      " [" + series.quality + "].mkv";
  episode.file_size = random.between(50, 1536) * kKiB;
  if (episode.has_file && random.chance(30)) episode.view_count = random.between(1, 3);
  // Every third series has subtitles (not drawn, as for movies): English for
  // each episode, a forced German one for the first of a season.
  if (episode.has_file && series.id % 3 == 1) {
    std::string stem = without_extension(episode.file_name);
    episode.subtitles.push_back(subtitle(stem + ".en.srt", (20 + id % 30) * kKiB));
    if (number == 1) episode.subtitles.push_back(subtitle(stem + ".de.forced.srt", 4 * kKiB, {"forced"}));
  }
  return episode;
}

// `next_episode_id` runs on across all series, so an episode id is unique in the whole library,
// not just in its series.
SampleSeries make_series(Random& random, std::int64_t id, std::int64_t& next_episode_id,
                         std::size_t count, const LibraryOptions& options,
                         const std::vector<SampleTag>& tags) {
  SampleSeries series;
  series.id = id;
  series.title = title(random, static_cast<std::size_t>(id) + 7, count);
  if (random.chance(90)) series.year = static_cast<int>(random.between(1990, 2024));
  series.tvdb_id = 70000 + id * 11;
  series.imdb_id = "tt" + std::to_string(2000000 + id * 17);
  series.genres = random.several(kGenres, static_cast<std::size_t>(random.between(1, 3)));
  if (random.chance(80)) series.network = random.pick(kNetworks);
  if (random.chance(75)) series.runtime = static_cast<int>(random.between(20, 60));
  series.tags = some_tags(random, tags);
  series.folder = options.tv_root + "/" + series.title;
  series.has_poster = random.chance(90);
  series.plex_knows_tvdb = random.chance(85);
  series.plex_legacy_agent = id % 4 == 2;  // not drawn, as for movies

  bool only_specials = specials_only(id);
  // A specials-only series gets season 0 without a draw. Season 0 goes in first, which keeps the
  // numbers rising.
  if (only_specials || random.chance(40)) series.seasons.push_back(0);
  int regular = static_cast<int>(random.between(1, 4));
  for (int season = 1; season <= regular; ++season) series.seasons.push_back(season);

  // Drawn before the loop because make_episode puts it into the file names.
  series.quality = random.pick(kQualities);
  for (int season : series.seasons) {
    // Specials count as downloaded without a draw; a regular season has a one in five chance of
    // being left without files. Even in a downloaded season, make_episode gives an episode no file
    // one time in ten.
    bool downloaded = season == 0 || (!only_specials && random.chance(80));
    int episodes = static_cast<int>(season == 0 ? random.between(1, 3) : random.between(3, 10));
    for (int number = 1; number <= episodes; ++number)
      series.episodes.push_back(make_episode(random, series, next_episode_id++, season, number, downloaded));
  }
  return series;
}

// Further seasons, every episode with a file and watched, for the series
// that have regular seasons, one series after the other, until the history
// holds `wanted` episodes.
void add_watched_seasons(Random& random, std::vector<SampleSeries>& series,
                         std::int64_t& next_episode_id, std::size_t wanted) {
  std::size_t watched = 0;
  // Points into `series`, so that vector must not grow or shrink while these are in use; adding
  // seasons and episodes to a show is fine.
  std::vector<SampleSeries*> growing;
  for (SampleSeries& show : series) {
    for (const SampleEpisode& episode : show.episodes) watched += episode.has_file && episode.view_count > 0;
    if (!specials_only(show.id)) growing.push_back(&show);
  }
  // Takes the shows in turn. When `wanted` is already reached nothing is drawn, and the check for
  // an empty `growing` also prevents a remainder by zero.
  for (std::size_t turn = 0; watched < wanted && !growing.empty(); ++turn) {
    SampleSeries& show = *growing[turn % growing.size()];
    // The last number is the highest, as seasons are added in rising order, and make_series gives
    // each show at least one regular season.
    int season = show.seasons.back() + 1;
    show.seasons.push_back(season);
    // The final season is cut to what is missing: with 5 still wanted and a draw of 20 it has 5
    // episodes, so the total lands exactly on `wanted`.
    auto episodes = std::min<std::size_t>(wanted - watched, static_cast<std::size_t>(random.between(8, 24)));
    for (int number = 1; number <= static_cast<int>(episodes); ++number) {
      SampleEpisode episode = make_episode(random, show, next_episode_id++, season, number, true);
      // make_episode may have drawn no file or no plays, so both are forced here: a count of 3
      // stays 3, a 0 becomes 1. The sum after the loop relies on this, as it adds the episodes
      // without looking at them.
      episode.has_file = true;
      episode.view_count = std::max<std::int64_t>(episode.view_count, 1);
      show.episodes.push_back(std::move(episode));
    }
    watched += episodes;
  }
}

// The library's names are UTF-8; a path made from a plain string would take
// them in the system's code page on Windows.
std::filesystem::path utf8_path(std::string_view text) {
  // A path built from char8_t text is read as UTF-8 on every platform, and holds its own copy of
  // it.
  return std::u8string_view(reinterpret_cast<const char8_t*>(text.data()), text.size());
}

// `head`, then zeros up to `size` (sparse).
void write_file(const std::filesystem::path& path, std::string_view head, std::int64_t size) {
  std::filesystem::create_directories(path.parent_path());
  {
    // The inner scope closes the stream, and so flushes `head`, before resize_file sets the
    // length.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(head.data(), static_cast<std::streamsize>(std::min<std::int64_t>(size, std::ssize(head))));
    if (!out) {
      std::u8string name = path.u8string();
      throw std::runtime_error("cannot write " + std::string(name.begin(), name.end()));
    }
  }
  std::filesystem::resize_file(path, static_cast<std::uintmax_t>(size));
}

void write_video(const std::filesystem::path& path, std::int64_t size) {
  write_file(path, "\x1A\x45\xDF\xA3", size);  // the start of a Matroska file
}

// Subtitles in SubRip form, their cues repeated to the file's size; other
// extra files a line of text.
void write_extra_file(const std::filesystem::path& folder, const SampleExtraFile& file) {
  if (!file.on_disk) return;
  std::string text;
  // The type decides, not the extension, so the .idx and .sub files get cue text too.
  if (file.type != "subtitle") {
    text = "A sample " + file.type + " file.\n";
  } else {
    // Runs until the text is at least as long as the file; write_file drops the surplus, possibly
    // in mid-cue. The remainder keeps the seconds below 60, so cue 61 shows second 1 again.
    for (int cue = 1; std::ssize(text) < file.size; ++cue)
      text += fmt::format("{}\n00:00:{:02},000 --> 00:00:{:02},500\nA sample line.\n\n", cue,
                          cue % 60, cue % 60);
  }
  write_file(folder / utf8_path(file.relative_path), text, file.size);
}

// `server_path` below `server_root`, placed below `local_root`.
std::filesystem::path local_path(const std::string& server_path, const std::string& server_root,
                                 const std::filesystem::path& local_root) {
  // `server_path` must begin with `server_root`, of which only the length is used.
  // "/data/media/movies/Iron Harbor (1999)" leaves "/Iron Harbor (1999)", and relative_path()
  // drops the leading slash, because joining a path that has a root would discard `local_root`.
  return local_root / utf8_path(std::string_view(server_path).substr(server_root.size())).relative_path();
}

}  // namespace

// Movie 3 and series 3 give the same path, so it identifies an item only together with the server
// asked.
std::string SampleMovie::poster_url() const {
  return "/MediaCover/" + std::to_string(id) + "/poster.svg";
}

std::string SampleSeries::poster_url() const {
  return "/MediaCover/" + std::to_string(id) + "/poster.svg";
}

// Without a season it sums all of them. An episode without a file also carries a drawn size, hence
// the has_file check.
std::int64_t SampleSeries::size_on_disk(std::optional<int> season) const {
  std::int64_t total = 0;
  for (const SampleEpisode& episode : episodes)
    if (episode.has_file && (!season || episode.season == *season)) total += episode.file_size;
  return total;
}

int SampleSeries::file_count(int season) const {
  int files = 0;
  for (const SampleEpisode& episode : episodes) files += episode.has_file && episode.season == season;
  return files;
}

// Counts episodes with and without files, so it is never below file_count for the same season.
int SampleSeries::episode_count(int season) const {
  int total = 0;
  for (const SampleEpisode& episode : episodes) total += episode.season == season;
  return total;
}

SampleLibrary SampleLibrary::generate(const LibraryOptions& options) {
  SampleLibrary library;
  library.options = options;
  // The two lists number their tags separately: id 1 is "4k" for movies but "anime" for series.
  library.movie_tags = {{1, "4k"}, {2, "kids"}, {3, "favourite"}, {4, "to-watch"}, {5, "français"}};
  library.series_tags = {{1, "anime"}, {2, "kids"}, {3, "ongoing"}, {4, "finished"}};
  Random random(options.seed);
  for (std::size_t i = 1; i <= options.movies; ++i)
    library.movies.push_back(make_movie(random, static_cast<std::int64_t>(i), options.movies,
                                        options, library.movie_tags));
  add_movie_extras(library.movies);
  std::int64_t next_episode_id = 1;
  for (std::size_t i = 1; i <= options.series; ++i)
    library.series.push_back(make_series(random, static_cast<std::int64_t>(i), next_episode_id,
                                         options.series, options, library.series_tags));
  // Drawn last, so a larger watched_episodes only appends seasons and leaves the movies and the
  // earlier episodes as they were.
  add_watched_seasons(random, library.series, next_episode_id, options.watched_episodes);
  return library;
}

// Files already at these paths are overwritten, others stay. A failure throws and leaves what was
// written so far.
void SampleLibrary::write_files(const std::filesystem::path& root) const {
  for (const SampleMovie& movie : movies) {
    if (!movie.has_file) continue;
    auto folder = local_path(movie.folder, options.movies_root, root / "movies");
    write_video(folder / utf8_path(movie.file_name), movie.file_size);
    if (movie.extra_size > 0)
      write_video(folder / "Featurettes" / "Behind the Scenes.mkv", movie.extra_size);
    for (const SampleExtraFile& file : movie.extra_files) write_extra_file(folder, file);
  }
  for (const SampleSeries& show : series) {
    auto folder = local_path(show.folder, options.tv_root, root / "tv");
    for (const SampleEpisode& episode : show.episodes) {
      if (!episode.has_file) continue;
      write_video(folder / utf8_path(episode.file_name), episode.file_size);
      // Subtitle paths already include the season folder, so they join the series folder just as
      // file_name does.
      for (const SampleExtraFile& file : episode.subtitles) write_extra_file(folder, file);
    }
  }
}

}  // namespace trovella::sample
