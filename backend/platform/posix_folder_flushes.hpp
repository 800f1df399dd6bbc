// Folder flushes shared by the threads of the process. Files about to be put
// in place in a folder announce themselves, and a flush after a rename waits
// a little for the renames announced before it, so that one flush covers
// several renames.
#ifndef TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP
#define TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP

#include <cstdint>
#include <filesystem>

namespace trovella::platform::posix {

// A file to be renamed into `folder` soon (it is being flushed), from its
// announcement until it is renamed or given up (when it goes).
class ComingRename {
 public:
  explicit ComingRename(std::filesystem::path folder);
  ComingRename(const ComingRename&) = delete;
  ComingRename& operator=(const ComingRename&) = delete;
  ~ComingRename();

  // Called once the file is renamed into the folder.
  void renamed();
  // After `renamed()`: returns once a flush of the folder that began after
  // the rename has ended (best effort, as sync_directory). It waits, at most
  // a moment, for the renames announced before this one, so that one flush
  // covers them too; and a flush under way when it comes covers none of
  // them, so it waits for that one and shares the next.
  void flush_folder();

 private:
  std::filesystem::path folder_;
  std::uint64_t announced_ = 0;  // its number among the announcements
  std::uint64_t rename_ = 0;     // its number among the renames, once renamed
  std::uint64_t announced_before_ = 0;  // announcements made before its rename
};

}  // namespace trovella::platform::posix

#endif
