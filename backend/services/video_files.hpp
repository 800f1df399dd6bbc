// Which files are video files, and the walk through a folder tree that finds
// them.
#ifndef TROVELLA_SERVICES_VIDEO_FILES_HPP
#define TROVELLA_SERVICES_VIDEO_FILES_HPP

#include "platform/folder_listing.hpp"

#include <array>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace trovella::services {

inline constexpr std::array<std::string_view, 7> kVideoExtensions{".avi", ".m4v", ".mkv", ".mov",
                                                                  ".mp4", ".ts",  ".wmv"};

// The name's extension with its dot, lower-cased (A to Z): from its last
// dot, dots that start the name not counting. Empty when it has none.
std::string lower_extension(std::string_view name);

// True when the name's extension is one of kVideoExtensions.
bool is_video_file(std::string_view name);

// One folder of the tree, as the walk meets it.
struct Folder {
  const std::vector<std::string>& names_from_root;  // the folders from the root down to this one
  const platform::FolderListing& listing;           // its files and their sizes
};

// Visits `root` and every folder below it, depth first: a folder before its
// subfolders, which come in listing order. Links to folders are not entered;
// a folder that cannot be listed is passed over.
void walk_folders(const std::filesystem::path& root,
                  const std::function<void(const Folder&)>& visit);

}  // namespace trovella::services

#endif
