// A made-up media library, the same for the same seed: movies (some without
// a file, some whose folder holds extra files), series with specials, empty
// seasons and episodes without files, subtitle files beside some videos,
// tags, and a Plex watch history. The sample servers answer from it;
// write_files puts matching small files on disk. Read-only once generated,
// so it may be shared between threads.
#ifndef TROVELLA_TOOLS_SAMPLE_LIBRARY_HPP
#define TROVELLA_TOOLS_SAMPLE_LIBRARY_HPP

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::sample {

struct LibraryOptions {
  std::uint64_t seed = 1;
  std::size_t movies = 40;
  std::size_t series = 12;
  // When the history of watched episodes is shorter, series get further
  // seasons, watched through, until it is this long (a long history for
  // benchmarks).
  std::size_t watched_episodes = 0;
  // Where the servers say the files are.
  std::string movies_root = "/data/media/movies";
  std::string tv_root = "/data/media/tv";
};

struct SampleTag {
  std::int64_t id = 0;
  std::string label;
};

// A file that goes with a video without being one: a subtitle, or for a
// movie the metadata and other extra files Radarr keeps.
struct SampleExtraFile {
  std::string relative_path;  // below the movie's folder; for an episode, below the series folder
  std::string type = "subtitle";  // Radarr's: "subtitle", "metadata" or "other"
  std::vector<std::string> language_tags;  // of a subtitle, such as "forced"
  std::string title;  // of a subtitle; empty when it has none
  std::int64_t size = 0;
  bool on_disk = true;  // written by write_files
  bool listed = true;   // among the movie's extra files in Radarr's answer
};

struct SampleMovie {
  std::int64_t id = 0;
  std::string title;
  int year = 0;
  std::int64_t tmdb_id = 0;
  std::string imdb_id;
  std::vector<std::string> genres;
  std::vector<std::int64_t> tags;
  std::string folder;  // server path
  bool has_file = false;
  std::string file_name;  // inside the folder
  std::string quality;
  std::int64_t file_size = 0;
  std::int64_t extra_size = 0;  // other files in the folder (sizeOnDisk = file + extra)
  // Subtitles and what else lies beside the file, besides those extra files.
  std::vector<SampleExtraFile> extra_files;
  bool has_poster = true;
  bool fanart_first = false;  // the poster is not the first image
  std::int64_t view_count = 0;  // plays according to Plex
  // Whether a legacy agent matched the movie, in a section of its own: the
  // movie's guid then holds its TMDB id, or its IMDb id when Plex does not
  // know its TMDB id.
  bool plex_legacy_agent = false;
  bool plex_knows_tmdb = true;  // or only the IMDb id

  std::string file_path() const { return folder + "/" + file_name; }
  std::int64_t size_on_disk() const { return has_file ? file_size + extra_size : 0; }
  std::string poster_url() const;  // a path on the server that lists the item
};

struct SampleEpisode {
  std::int64_t id = 0;
  int season = 0;  // 0 for specials
  int number = 0;
  std::string title;  // empty: the servers leave the key out
  std::optional<int> runtime;
  bool has_file = false;
  std::string file_name;  // below the series folder
  std::int64_t file_size = 0;
  std::int64_t view_count = 0;
  std::vector<SampleExtraFile> subtitles;  // beside the file; Sonarr lists none
};

struct SampleSeries {
  std::int64_t id = 0;
  std::string title;
  std::optional<int> year;
  std::int64_t tvdb_id = 0;
  std::string imdb_id;
  std::vector<std::string> genres;
  std::optional<std::string> network;
  std::optional<int> runtime;
  std::vector<std::int64_t> tags;
  std::string folder;  // server path
  bool has_poster = true;
  bool plex_knows_tvdb = true;  // whether Plex lists the show's TVDB id
  // Whether a legacy agent matched the show, in a section of its own: the
  // guids of the show and its episodes then hold the TVDB id, or a TMDB id
  // when Plex does not know the TVDB id.
  bool plex_legacy_agent = false;
  std::vector<int> seasons;     // season numbers, specials (0) first when there are any
  std::string quality;          // of its files
  std::vector<SampleEpisode> episodes;

  std::string poster_url() const;  // a path on the server that lists the item
  std::int64_t size_on_disk(std::optional<int> season = std::nullopt) const;
  int file_count(int season) const;
  int episode_count(int season) const;
};

struct SampleLibrary {
  LibraryOptions options;
  std::vector<SampleTag> movie_tags;
  std::vector<SampleTag> series_tags;
  std::vector<SampleMovie> movies;
  std::vector<SampleSeries> series;

  static SampleLibrary generate(const LibraryOptions& options);

  // Writes every movie and episode file (and the files that go with them,
  // when on disk) below `root`: a server path under movies_root goes to
  // root/movies, one under tv_root to root/tv. Sizes are the library's; the
  // video files are sparse.
  void write_files(const std::filesystem::path& root) const;
};

}  // namespace trovella::sample

#endif
