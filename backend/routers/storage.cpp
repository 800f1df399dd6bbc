#include "routers/storage.hpp"

#include "platform/utf8_paths.hpp"
#include "platform/volumes.hpp"
#include "records/text_case.hpp"
#include "services/failure_text.hpp"
#include "services/part_file.hpp"
#include "services/subtitle_files.hpp"
#include "services/video_files.hpp"

#include <boost/describe/class.hpp>

#include <algorithm>
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace trovella::routers {

namespace fs = std::filesystem;

namespace {

struct DiskInfo {
  std::int64_t totalBytes = 0;
  std::int64_t usedBytes = 0;
  std::int64_t freeBytes = 0;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(DiskInfo, (), (totalBytes, usedBytes, freeBytes, path))

struct ScannedFile {
  std::string name;
  std::string path;
  std::string relativePath;
  std::int64_t sizeBytes = 0;
  // The subtitle files that go with it (services/subtitle_files.hpp): those
  // beside it under its name and, when it is the only video of its folder,
  // those in the folders below that hold no video (a movie's "Subs").
  std::int64_t subtitleCount = 0;
};
BOOST_DESCRIBE_STRUCT(ScannedFile, (), (name, path, relativePath, sizeBytes, subtitleCount))

// Beside the video files, the partial copies of video files that a copy
// stopped or cut short left, which the next copy of the same source goes on
// from: they take room on the drive, but are no files to watch.
struct ScanResult {
  std::int64_t fileCount = 0;
  std::int64_t totalBytes = 0;
  std::vector<ScannedFile> files;
  std::string path;
  std::vector<ScannedFile> partialFiles;
  std::int64_t partialBytes = 0;
};
BOOST_DESCRIBE_STRUCT(ScanResult, (), (fileCount, totalBytes, files, path, partialFiles, partialBytes))

struct LibraryFile {
  std::string name;
  std::int64_t sizeBytes = 0;
};
BOOST_DESCRIBE_STRUCT(LibraryFile, (), (name, sizeBytes))

struct LibrarySeason {
  std::string name;
  std::int64_t sizeBytes = 0;
  std::vector<LibraryFile> files;
};
BOOST_DESCRIBE_STRUCT(LibrarySeason, (), (name, sizeBytes, files))

struct LibraryShow {
  std::string name;
  std::int64_t sizeBytes = 0;
  std::vector<LibrarySeason> seasons;
};
BOOST_DESCRIBE_STRUCT(LibraryShow, (), (name, sizeBytes, seasons))

struct Library {
  std::vector<LibraryShow> shows;
  std::int64_t totalBytes = 0;
  std::string path;
};
BOOST_DESCRIBE_STRUCT(Library, (), (shows, totalBytes, path))

// Counts the subtitle files of a walk, folder by folder as the walk meets
// them (a folder before those below it), for the videos they go with.
class SubtitleTally {
 public:
  // The folder `depth` below the walk's root holds the videos
  // files[first_video...] and the subtitle files `subtitles`.
  void add_folder(std::vector<ScannedFile>& files, std::size_t first_video, std::size_t depth,
                  const std::vector<const std::string*>& subtitles) {
    std::size_t videos = files.size() - first_video;
    folders_.resize(depth);
    folders_.push_back({.holds_videos = videos > 0,
                        .sole_video = videos == 1 ? std::optional(first_video) : std::nullopt});
    if (subtitles.empty()) return;
    services::SubtitleOwners owners;
    for (std::size_t video = first_video; video < files.size(); ++video)
      owners.add_video(files[video].name, video);
    for (const std::string* name : subtitles)
      if (auto owner = videos > 0 ? owners.owner_of(*name) : sole_video_above())
        files[*owner].subtitleCount += 1;
  }

 private:
  struct FolderVideos {
    bool holds_videos = false;
    std::optional<std::size_t> sole_video;  // when it holds exactly one
  };

  // The one video of the nearest folder above the last one that holds
  // videos; nothing when that folder holds several, or there is none.
  std::optional<std::size_t> sole_video_above() const {
    for (auto folder = folders_.rbegin() + 1; folder < folders_.rend(); ++folder)
      if (folder->holds_videos) return folder->sole_video;
    return std::nullopt;
  }

  std::vector<FolderVideos> folders_;  // from the root down to the last folder added
};

// Orders by name with letter case ignored; equal names keep their order.
template <class Entry>
void sort_by_name(std::vector<Entry>& entries) {
  std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return records::lower_ascii(a.name) < records::lower_ascii(b.name);
  });
}

// The entry named `name`, added at the end when it is new.
template <class Entry>
Entry& entry_named(std::vector<Entry>& entries, const std::string& name) {
  auto it = std::find_if(entries.begin(), entries.end(),
                         [&](const Entry& entry) { return entry.name == name; });
  if (it != entries.end()) return *it;
  return entries.emplace_back(Entry{.name = name});
}

}  // namespace

http::Response get_disk_info(http::RequestContext& context) {
  auto query = context.query<PathQuery>();
  try {
    platform::VolumeSpace space = platform::volume_space(platform::path_from_utf8(query.path));
    return http::json_response(
        http::Status::ok, DiskInfo{.totalBytes = space.total_bytes,
                                   .usedBytes = space.total_bytes - space.free_bytes,
                                   .freeBytes = space.free_bytes,
                                   .path = query.path});
  } catch (const fs::filesystem_error& e) {
    if (e.code() == std::errc::no_such_file_or_directory || e.code() == std::errc::not_a_directory)
      return http::detail_response(http::Status::not_found, "Path not found: " + query.path);
    return http::detail_response(http::Status::internal_server_error,
                                 services::failure_text(std::current_exception()));
  }
}

http::Response scan_directory(http::RequestContext& context) {
  auto query = context.query<PathQuery>();
  ScanResult result{.path = query.path};
  // Names are joined with the platform's separator, none being added where
  // the path already ends in one (or, on Windows, is a bare drive).
  constexpr char kSeparator = static_cast<char>(fs::path::preferred_separator);
  fs::path root = platform::path_from_utf8(query.path);
  std::string base = query.path;
  if (root.has_filename()) base += kSeparator;
  SubtitleTally subtitle_tally;
  // A path that is no folder lists nothing. A file whose size cannot be read
  // (gone since the listing, a dangling link) fails the request.
  services::walk_folders(root, [&](const services::Folder& folder) {
    std::string relative_folder;
    for (const std::string& name : folder.names_from_root) relative_folder += name + kSeparator;
    std::size_t first_video = result.files.size();
    std::vector<const std::string*> subtitles;
    for (const std::string& name : folder.listing.files()) {
      std::string_view name_view = name;
      const bool partial = name_view.ends_with(services::kPartSuffix) &&
                           services::is_video_file(name_view.substr(0, name.size() - services::kPartSuffix.size()));
      if (!partial && !services::is_video_file(name)) {
        if (services::is_subtitle_file(name)) subtitles.push_back(&name);
        continue;
      }
      std::string relative = relative_folder + name;
      // Members are initialised in order: `path` reads `relative` before it moves.
      ScannedFile file{.name = name, .path = base + relative, .relativePath = std::move(relative),
                       .sizeBytes = folder.listing.file_size(name)};
      (partial ? result.partialBytes : result.totalBytes) += file.sizeBytes;
      (partial ? result.partialFiles : result.files).push_back(std::move(file));
    }
    subtitle_tally.add_folder(result.files, first_video, folder.names_from_root.size(), subtitles);
  });
  result.fileCount = static_cast<std::int64_t>(result.files.size());
  return http::json_response(http::Status::ok, result);
}

http::Response get_library(http::RequestContext& context) {
  auto query = context.query<PathQuery>();
  Library library{.path = query.path};
  // A path that is no folder lists nothing.
  services::walk_folders(platform::path_from_utf8(query.path), [&](const services::Folder& folder) {
    // Files directly in the folder asked for belong to no series; files
    // deeper than a season folder join that season.
    if (folder.names_from_root.empty()) return;
    const std::string& series = folder.names_from_root[0];
    const std::string& season =
        folder.names_from_root.size() >= 2 ? folder.names_from_root[1] : "Episodes";
    std::vector<std::string> names = folder.listing.files();
    std::sort(names.begin(), names.end());
    // Looked up at the folder's first video file: a folder without one adds
    // no entry.
    LibrarySeason* entry = nullptr;
    for (const std::string& name : names) {
      if (!services::is_video_file(name)) continue;
      std::int64_t size = folder.listing.file_size(name);
      if (!entry) entry = &entry_named(entry_named(library.shows, series).seasons, season);
      entry->files.push_back({.name = name, .sizeBytes = size});
    }
  });
  sort_by_name(library.shows);
  for (LibraryShow& show : library.shows) {
    sort_by_name(show.seasons);
    for (LibrarySeason& season : show.seasons) {
      for (const LibraryFile& file : season.files) season.sizeBytes += file.sizeBytes;
      show.sizeBytes += season.sizeBytes;
    }
    library.totalBytes += show.sizeBytes;
  }
  return http::json_response(http::Status::ok, library);
}

}  // namespace trovella::routers
