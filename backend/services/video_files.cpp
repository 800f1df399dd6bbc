#include "services/video_files.hpp"

#include "records/text_case.hpp"

#include <algorithm>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

// A folder stays open while its subfolders are walked, each opened through
// it: one open folder per level, and no path looked up whole again.
void walk(const platform::FolderListing& listing, std::vector<std::string>& names_from_root,
          const std::function<void(const Folder&)>& visit) {
  if (!listing.listed()) return;
  visit(Folder{names_from_root, listing});
  for (const std::string& name : listing.folders()) {
    platform::FolderListing subfolder(listing, name);
    names_from_root.push_back(name);
    walk(subfolder, names_from_root, visit);
    names_from_root.pop_back();
  }
}

}  // namespace

std::string lower_extension(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) return {};
  return records::lower_ascii(name.substr(dot));
}

bool is_video_file(std::string_view name) {
  std::string extension = lower_extension(name);
  return std::find(kVideoExtensions.begin(), kVideoExtensions.end(), extension) !=
         kVideoExtensions.end();
}

void walk_folders(const fs::path& root, const std::function<void(const Folder&)>& visit) {
  std::vector<std::string> names_from_root;
  walk(platform::FolderListing(root), names_from_root, visit);
}

}  // namespace trovella::services
