/*
 * Creates folders through the standard library and lists names through FolderListing, taking an
 * empty path as the current folder.
 */
#include "platform/host_file_system.hpp"

#include "platform/folder_listing.hpp"

namespace trovella::platform {

void HostFileSystem::create_folders(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
}

std::vector<std::string> HostFileSystem::file_names(const std::filesystem::path& folder) {
  return FolderListing(folder.empty() ? "." : folder).files();
}

}  // namespace trovella::platform
