#include "services/video_files.hpp"

#include "records/text_case.hpp"

#include <algorithm>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

void walk(const fs::path& path, std::vector<std::string>& names_from_root,
          const std::function<void(const Folder&)>& visit) {
  std::vector<std::string> subfolders;
  {
    // Closed before the subfolders are walked: one open folder at a time.
    platform::FolderListing listing(path);
    if (!listing.listed()) return;
    visit(Folder{names_from_root, listing});
    subfolders = std::move(listing.folders());
  }
  for (std::string& name : subfolders) {
    names_from_root.push_back(std::move(name));
    walk(path / names_from_root.back(), names_from_root, visit);
    names_from_root.pop_back();
  }
}

}  // namespace

bool is_video_file(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) return false;
  std::string extension = records::lower_ascii(name.substr(dot));
  return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) !=
         kVideoExtensions.end();
}

void walk_folders(const fs::path& root, const std::function<void(const Folder&)>& visit) {
  std::vector<std::string> names_from_root;
  walk(root, names_from_root, visit);
}

}  // namespace trovella::services
