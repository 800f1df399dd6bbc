#include "services/queue_items.hpp"

#include "platform/utf8_paths.hpp"
#include "records/text_case.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <optional>

namespace trovella::services {

namespace {

std::string with_slashes(std::string_view path) {
  std::string result(path);
  std::replace(result.begin(), result.end(), '\\', '/');
  return result;
}

// The result is a view into `text` and may be empty: "/" becomes "".
std::string_view without_trailing(std::string_view text, std::string_view separators) {
  while (!text.empty() && separators.find(text.back()) != std::string_view::npos)
    text.remove_suffix(1);
  return text;
}

// The file name of a server path, which may be a Windows path: the text after
// the last "/" or "\", a leading drive such as "X:" left out.
std::string_view server_file_name(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && std::isalpha(static_cast<unsigned char>(path[0])))
    path.remove_prefix(2);
  std::size_t last_separator = path.find_last_of("/\\");
  return last_separator == std::string_view::npos ? path : path.substr(last_separator + 1);
}

bool is_movie(const CopyItem& item) { return item.id.starts_with("movie-"); }

// What is joined to `dest_dir` to give the item's destination.
std::string_view destination_tail(const CopyItem& item, bool preserve_structure) {
  return preserve_structure ? std::string_view(item.relative_path) : server_file_name(item.src_path);
}

}  // namespace

bool leaves_folder(std::string_view tail) {
  std::filesystem::path path = platform::path_from_utf8(tail);
  if (path.has_root_name() || path.has_root_directory()) return true;
  return std::any_of(path.begin(), path.end(), [](const std::filesystem::path& part) { return part == ".."; });
}

std::optional<platform::FileStatus> status_at(platform::FileSystem& files, const std::string& path) {
  if (path.find('\0') != std::string::npos) return std::nullopt;
  return files.status(platform::path_from_utf8(path));
}

std::string remap_server_path(std::string_view src_path, std::string_view remote_prefix,
                              std::string_view local_prefix) {
  if (remote_prefix.empty() || local_prefix.empty()) return std::string(src_path);
  std::string norm = with_slashes(src_path);
  // The outer std::string copies the characters while the temporary from with_slashes still lives;
  // a view kept here would dangle.
  std::string remote = std::string(without_trailing(with_slashes(remote_prefix), "/"));
  std::string norm_lower = records::lower_ascii(norm);
  std::string remote_lower = records::lower_ascii(remote);
  // The character after the prefix must be "/", so "/data/med" does not match "/data/media/a.mkv".
  // The index is in range because starts_with has shown the path to be at least that long.
  bool matches = norm_lower == remote_lower ||
                 (norm_lower.starts_with(remote_lower) && norm_lower[remote_lower.size()] == '/');
  if (!matches) return std::string(src_path);

  // Cut from `norm`, not from the lowered copy, so letter case survives. The remainder is empty or
  // starts with a separator, so the join below adds none.
  std::string remainder = norm.substr(remote.size());
  std::replace(remainder.begin(), remainder.end(), '/',
               static_cast<char>(std::filesystem::path::preferred_separator));
  return std::string(without_trailing(local_prefix, "/\\")) + remainder;
}

std::string source_path(const CopyItem& item, const QueueStartRequest& request) {
  return is_movie(item) ? remap_server_path(item.src_path, request.radarr_remote_prefix,
                                             request.radarr_local_prefix)
                        : remap_server_path(item.src_path, request.sonarr_remote_prefix,
                                             request.sonarr_local_prefix);
}

// Joined by the host's rules: on Windows a second part with a root of its
// own keeps only the first part's drive, one with another drive replaces it,
// and a bare drive such as "E:" takes no separator.
std::string destination_path(const CopyItem& item, bool preserve_structure) {
  std::filesystem::path dir = platform::path_from_utf8(item.dest_dir);
  return platform::utf8_from_path(dir / platform::path_from_utf8(destination_tail(item, preserve_structure)));
}

std::string path_fault(const CopyItem& item, bool preserve_structure) {
  for (auto [name, path] : {std::pair{"src_path", &item.src_path},
                            std::pair{"dest_dir", &item.dest_dir},
                            std::pair{"relative_path", &item.relative_path}}) {
    if (path->find('\0') != std::string::npos)
      return fmt::format("Cannot copy {}: embedded null byte in {}", item.label, name);
  }
  std::string_view tail = destination_tail(item, preserve_structure);
  if (leaves_folder(tail)) return fmt::format("Path leaves the destination folder: {}", tail);
  // An empty name, ".", or one ending in a separator names the folder itself,
  // whose ".part" would lie beside it, outside.
  if (std::filesystem::path name = platform::path_from_utf8(tail).filename(); name.empty() || name == ".")
    return fmt::format("Path names no file in the destination folder: '{}'", tail);
  return {};
}

}  // namespace trovella::services
