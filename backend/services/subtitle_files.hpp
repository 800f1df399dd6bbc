// Which files are a video's external subtitles, so that they travel with it:
// those beside the video that carry its name, and, for a movie, those Radarr
// lists among its extra files. Names are compared with letter case ignored
// (ASCII letters; on Windows every letter, as its file names are).
#ifndef TROVELLA_SERVICES_SUBTITLE_FILES_HPP
#define TROVELLA_SERVICES_SUBTITLE_FILES_HPP

#include "services/queue_items.hpp"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace trovella::services {

inline constexpr std::array<std::string_view, 7> kSubtitleExtensions{".ass", ".idx", ".srt", ".ssa",
                                                                     ".sub", ".sup", ".vtt"};

// True when the name's extension, in any letter case, is one of
// kSubtitleExtensions (dots that start the name not counting).
bool is_subtitle_file(std::string_view name);

// The videos of one folder, by the names of the subtitle files beside them:
// a video's subtitle file begins with the video's name without its extension
// and a dot ("Heat (1995).en.forced.srt" for "Heat (1995).mkv").
class SubtitleOwners {
 public:
  // The video named `name` is known by `video`; of two videos of the same
  // name without extension, the first stays.
  void add_video(std::string_view name, std::size_t video);
  // The video that a subtitle file named `name` in the same folder belongs
  // to: of several (Film.mkv and Film.part2.mkv), the one with the longest
  // name. Nothing when none.
  std::optional<std::size_t> owner_of(std::string_view name) const;

 private:
  std::unordered_map<std::string, std::size_t> videos_;  // by their names' keys
};

// Where to look for one video's subtitle files, in paths this machine reads.
struct SubtitleSearch {
  std::string video;  // the video's path
  // For a movie: the files Radarr lists as its subtitles, relative to
  // `movie_folder`, the movie's folder (the video's folder when empty).
  std::vector<std::string> listed;
  std::string movie_folder;
};

struct SubtitleFile {
  std::string path;  // where it is read
  // Below the video's folder, folders joined by "/"; the copy keeps it below
  // the folder the video is written to.
  std::string relative_path;
  std::int64_t size_bytes = 0;
};

// The search for `item`'s subtitles: its source as the copy reads it and,
// for a movie, its folder mapped with the Radarr prefixes like the video.
SubtitleSearch subtitle_search(const CopyItem& item, const QueueStartRequest& request,
                               std::vector<std::string> listed);

// The video's subtitle files in `files`, each once (the first of two with
// the same relative path), ordered by relative path. A listed file that is
// missing (or no plain file) is left out, as is one whose path would leave
// the movie's folder (absolute, with a drive, or with a ".." component; "/"
// and "\" both separate, as the server may run on Windows), with a WARNING
// on the log "queue". A listed file outside the video's folder lands beside
// the video under its own name.
// Blocking (lists the video's folder, sizes what it finds): run it on the
// worker pool, once per item.
std::vector<SubtitleFile> find_subtitle_files(platform::FileSystem& files, const SubtitleSearch& search);

// Where the subtitle at `relative_path` is written, given where its video is.
std::string subtitle_destination(std::string_view video_destination, std::string_view relative_path);

}  // namespace trovella::services

#endif
