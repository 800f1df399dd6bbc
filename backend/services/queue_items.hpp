// What the web UI hands the copy engine: the files to copy with the copy
// options and the path maps, and where each file is read and written here.
#ifndef TROVELLA_SERVICES_QUEUE_ITEMS_HPP
#define TROVELLA_SERVICES_QUEUE_ITEMS_HPP

#include "platform/file_system.hpp"

#include <boost/describe/class.hpp>

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

// One file to copy. Ids are "movie-{id}" for Radarr movie files and
// "ep-{id}" for Sonarr episode files.
struct CopyItem {
  std::string id;
  std::string label;
  std::string src_path;  // as the media server reports it
  std::string dest_dir;
  std::string relative_path;  // below dest_dir, when the structure is kept
  // For a movie, its folder as Radarr reports it (the movie record's
  // folderPath): the subtitle files Radarr lists lie below it. Empty: the
  // folder of src_path.
  std::string movie_folder;
  static constexpr std::array<std::string_view, 5> required_members{
      "id", "label", "src_path", "dest_dir", "relative_path"};
};
BOOST_DESCRIBE_STRUCT(CopyItem, (), (id, label, src_path, dest_dir, relative_path, movie_folder))

struct QueueStartRequest {
  std::vector<CopyItem> items;
  bool preserve_structure = true;
  bool skip_existing = true;
  std::string radarr_remote_prefix;
  std::string radarr_local_prefix;
  std::string sonarr_remote_prefix;
  std::string sonarr_local_prefix;
  // Each copy is read back from the device and compared before it is done.
  bool verify_copies = false;
  // Each video's external subtitle files go with it (services/subtitle_files.hpp).
  bool copy_subtitles = true;
  static constexpr std::array<std::string_view, 1> required_members{"items"};
};
BOOST_DESCRIBE_STRUCT(QueueStartRequest, (),
                      (items, preserve_structure, skip_existing, radarr_remote_prefix,
                       radarr_local_prefix, sonarr_remote_prefix, sonarr_local_prefix,
                       verify_copies, copy_subtitles))

// Rewrites a server path into a path this machine can open: when `src_path`
// begins with the whole components of `remote_prefix` (either separator,
// letter case ignored), that start becomes `local_prefix`; otherwise, or when
// either prefix is empty, `src_path` comes back unchanged.
std::string remap_server_path(std::string_view src_path, std::string_view remote_prefix,
                              std::string_view local_prefix);

// What is at `path` (links followed); nothing when it cannot be examined (a
// path holding a NUL byte names no file).
std::optional<platform::FileStatus> status_at(platform::FileSystem& files, const std::string& path);

// The path at which `item` is read here: remapped with the Radarr prefixes
// for movie items, the Sonarr prefixes for all others.
std::string source_path(const CopyItem& item, const QueueStartRequest& request);

// Where `item` is written: `dest_dir` joined with `relative_path`, or with the
// last component of the server path when the structure is not kept.
std::string destination_path(const CopyItem& item, bool preserve_structure);

// Whether `tail`, joined to a folder, names a place outside it: it is
// absolute, names a drive or a root, or has a ".." among its components, by
// the host's rules of separators.
bool leaves_folder(std::string_view tail);

// Why `item` cannot be copied, found before anything is touched: a path that
// holds a NUL byte, where the system would cut it short (the ".part" and the
// final name could then be one file), or a path below `dest_dir` that leaves
// it, or names no file in it (empty, ".", ending in a separator). Empty
// when there is nothing against it.
std::string path_fault(const CopyItem& item, bool preserve_structure);

}  // namespace trovella::services

#endif
