// The entries of one folder, read through a handle on the folder, so that
// the size of each entry, and each subfolder, is looked up from there rather
// than along its whole path again.
#ifndef TROVELLA_PLATFORM_FOLDER_LISTING_HPP
#define TROVELLA_PLATFORM_FOLDER_LISTING_HPP

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace trovella::platform {

class FolderListing {
 public:
  // Lists `path` at once. A folder that cannot be opened or read to its end
  // lists nothing.
  explicit FolderListing(const std::filesystem::path& path);
  // Lists the subfolder `name` of `parent`, opened through the parent's
  // handle; a link standing there by now is not entered (it lists nothing).
  FolderListing(const FolderListing& parent, const std::string& name);
  FolderListing(const FolderListing&) = delete;
  FolderListing& operator=(const FolderListing&) = delete;
  ~FolderListing();

  bool listed() const { return listed_; }
  // Everything in the folder but folders (links followed), in listing order.
  const std::vector<std::string>& files() const { return files_; }
  // Its subfolders in listing order; links to folders are left out.
  const std::vector<std::string>& folders() const { return folders_; }
  // The size of `name`, one of files(), links followed. Throws
  // std::filesystem::filesystem_error (gone since the listing, a dangling
  // link).
  std::int64_t file_size(const std::string& name) const;

 private:
  struct Handle;  // the platform's hold on the folder
  std::unique_ptr<Handle> handle_;
  bool listed_ = false;
  std::vector<std::string> files_;
  std::vector<std::string> folders_;
};

}  // namespace trovella::platform

#endif
