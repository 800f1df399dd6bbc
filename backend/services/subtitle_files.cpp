/*
 * Finds the subtitle files that belong to a video and works out where their copies go.
 * subtitle_search turns a queue item into local paths; find_subtitle_files then gathers files from
 * the video's folder and from Radarr's list, and keeps one for each relative path.
 * subtitle_destination puts such a relative path below the folder the video is written to.
 * SubtitleOwners answers the reverse question, from a subtitle's name to its video. All name
 * comparisons go through name_key, so both sides must be keys.
 */
#include "services/subtitle_files.hpp"

#include "log/log.hpp"
#include "platform/utf8_paths.hpp"
#include "records/text_case.hpp"
#include "services/video_files.hpp"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

// `name` as names are compared here: A to Z lower-cased and, on Windows,
// every letter folded as the file system folds it.
std::string name_key(std::string_view name) {
  // ASCII letters are lowered first, so "Heat.EN.srt" and "heat.en.srt" share a key on every
  // platform, whatever the file system's folding does.
  return platform::utf8_from_path(
      platform::fold_name_case(platform::path_from_utf8(records::lower_ascii(name))));
}

// The result points into `name`, which must outlive it. Lower-casing A to Z keeps the length, so
// the extension's size fits the original name too.
std::string_view without_extension(std::string_view name) {
  return name.substr(0, name.size() - lower_extension(name).size());
}

// The components of a path that Radarr lists below a movie's folder, "/" and
// "\" both separating; nothing when the path would lead out of the folder.
std::optional<std::vector<std::string>> listed_components(std::string_view path) {
  bool rooted = !path.empty() && (path.front() == '/' || path.front() == '\\');
  // The cast is needed because isalpha is undefined for negative char values, which UTF-8 bytes
  // can be. "C:x.srt" is refused even without a separator.
  bool drive = path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0]));
  if (rooted || drive) return std::nullopt;
  std::vector<std::string> parts;
  // The last part has no separator after it, so `end` is then the path's size and the next start
  // lies beyond it, which ends the loop.
  for (std::size_t start = 0; start <= path.size();) {
    std::size_t end = std::min(path.find_first_of("/\\", start), path.size());
    std::string_view part = path.substr(start, end - start);
    // Refused wherever it stands, even in "Subs/../a.srt", which would stay inside the folder.
    if (part == "..") return std::nullopt;
    if (!part.empty() && part != ".") parts.emplace_back(part);
    start = end + 1;
  }
  // "" and "./" name no file. Callers can therefore count on at least one part.
  if (parts.empty()) return std::nullopt;
  return parts;
}

// The keys of the path's folder and file names.
std::vector<std::string> components(const fs::path& path) {
  std::vector<std::string> parts;
  for (const fs::path& part : path.lexically_normal())
    if (!part.empty() && part != ".") parts.push_back(name_key(platform::utf8_from_path(part)));
  return parts;
}

// Whether `parts` name a file below the folders whose keys `head` holds.
bool begins_with(const std::vector<std::string>& parts, const std::vector<std::string>& head) {
  // `parts` must be longer than `head`, so that at least the file name remains once the head is
  // cut off.
  if (parts.size() <= head.size()) return false;
  for (std::size_t i = 0; i < head.size(); ++i)
    if (name_key(parts[i]) != head[i]) return false;
  return true;
}

std::string joined(std::vector<std::string>::const_iterator first,
                   std::vector<std::string>::const_iterator last) {
  std::string path;
  for (auto part = first; part != last; ++part) path += (path.empty() ? "" : "/") + *part;
  return path;
}

}  // namespace

bool is_subtitle_file(std::string_view name) {
  std::string extension = lower_extension(name);
  return std::find(kSubtitleExtensions.begin(), kSubtitleExtensions.end(), extension) !=
         kSubtitleExtensions.end();
}

void SubtitleOwners::add_video(std::string_view name, std::size_t video) {
  videos_.emplace(name_key(without_extension(name)), video);
}

std::optional<std::size_t> SubtitleOwners::owner_of(std::string_view name) const {
  std::string key = name_key(name);
  // Cuts at each dot from the right, so the longest name is tried first: "film.part2.en.srt" tries
  // "film.part2.en", then finds "film.part2" before "film" is reached. Stopping at dot 0 avoids an
  // empty name and keeps dot - 1 from wrapping around.
  for (std::size_t dot = key.rfind('.'); dot != std::string::npos && dot > 0; dot = key.rfind('.', dot - 1))
    if (auto video = videos_.find(key.substr(0, dot)); video != videos_.end()) return video->second;
  return std::nullopt;
}

SubtitleSearch subtitle_search(const CopyItem& item, const QueueStartRequest& request,
                               std::vector<std::string> listed) {
  // An empty folder is kept empty and not mapped, because find_subtitle_files reads it as the
  // video's folder.
  std::string movie_folder =
      item.movie_folder.empty() ? std::string()
                                : remap_server_path(item.movie_folder, request.radarr_remote_prefix,
                                                    request.radarr_local_prefix);
  return {source_path(item, request), std::move(listed), std::move(movie_folder)};
}

std::vector<SubtitleFile> find_subtitle_files(platform::FileSystem& files, const SubtitleSearch& search) {
  fs::path video = platform::path_from_utf8(search.video);
  fs::path folder = video.parent_path();
  std::vector<SubtitleFile> found;
  std::set<std::string> relative_keys;
  // A file that is gone, or is no plain file, is left out.
  auto add = [&](const fs::path& source, std::string relative) {
    std::optional<platform::FileStatus> status = files.status(source);
    if (!status || !status->regular) return;
    // The key is recorded only after the status check, so a missing file cannot take the place of
    // a later one with the same relative path.
    if (relative_keys.insert(name_key(relative)).second)
      found.push_back({platform::utf8_from_path(source), std::move(relative), status->size});
  };

  // The closing dot keeps "Heat" from claiming "HeatX.en.srt".
  std::string stem = name_key(without_extension(platform::utf8_from_path(video.filename()))) + ".";
  for (const std::string& name : files.file_names(folder)) {
    if (is_subtitle_file(name) && name_key(name).starts_with(stem)) add(folder / platform::path_from_utf8(name), name);
  }

  fs::path movie_folder = search.movie_folder.empty() ? folder : platform::path_from_utf8(search.movie_folder);
  // Where the video lies below the movie's folder (nowhere known: as if in it).
  std::vector<std::string> video_below;
  std::vector<std::string> outer = components(movie_folder), inner = components(folder);
  // The size check must come first, as std::equal reads outer.size() elements of `inner`. When the
  // video is not below the movie's folder, `video_below` stays empty and listed paths are kept
  // whole.
  if (inner.size() >= outer.size() && std::equal(outer.begin(), outer.end(), inner.begin()))
    video_below.assign(inner.begin() + static_cast<std::ptrdiff_t>(outer.size()), inner.end());

  for (const std::string& listed : search.listed) {
    std::optional<std::vector<std::string>> parts = listed_components(listed);
    if (!parts) {
      log::get("queue")->warn("Radarr lists a subtitle file outside the movie's folder, left out: {}", listed);
      continue;
    }
    fs::path source = movie_folder;
    for (const std::string& part : *parts) source /= platform::path_from_utf8(part);
    // For a video in "CD1", "CD1/Subs/Deep.srt" becomes "Subs/Deep.srt", while "Subs/English.srt"
    // lies elsewhere and keeps only "English.srt". The source path above is still the full one.
    auto first = begins_with(*parts, video_below) ? parts->begin() + static_cast<std::ptrdiff_t>(video_below.size())
                                                  : parts->end() - 1;
    add(source, joined(first, parts->end()));
  }
  std::sort(found.begin(), found.end(),
            [](const SubtitleFile& a, const SubtitleFile& b) { return a.relative_path < b.relative_path; });
  return found;
}

// `relative_path` must not be absolute, since joining paths with "/" drops the left side when the
// right one is absolute.
std::string subtitle_destination(std::string_view video_destination, std::string_view relative_path) {
  return platform::utf8_from_path(platform::path_from_utf8(video_destination).parent_path() /
                                  platform::path_from_utf8(relative_path));
}

}  // namespace trovella::services
