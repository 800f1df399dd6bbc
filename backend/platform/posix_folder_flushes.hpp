// Flushes shared by the files that the threads of the process write into one
// folder at about the same time. Every flush costs the device a cache flush
// of its own (a few milliseconds on many disks, whatever it carries), so the
// files of a folder are flushed in rounds: a file whose bytes are written
// waits, at most a moment, for the others still being written there, then
// all of the round flush at once, which a journaling file system commits
// together; their renames are then covered by one flush of the folder.
#ifndef TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP
#define TROVELLA_PLATFORM_POSIX_FOLDER_FLUSHES_HPP

#include <cstdint>
#include <filesystem>

namespace trovella::platform::posix {

// A file being written into `folder`, to be flushed and renamed into it, from
// its announcement until it is renamed or given up (when it goes).
class ComingFile {
 public:
  explicit ComingFile(std::filesystem::path folder);
  ComingFile(const ComingFile&) = delete;
  ComingFile& operator=(const ComingFile&) = delete;
  ~ComingFile();

  // Called once all of the file's bytes are written, and at most once:
  // waits for its round to begin (for the other files of the folder still
  // being written, a moment at most and a few files at most), then flushes
  // the open file `fd` to the device. Returns fsync's result (errno set).
  int flush(int fd);
  // Called once the flushed file is renamed into the folder.
  void renamed();
  // After `renamed()`: returns once a flush of the folder that began after
  // the rename has ended (best effort, as sync_directory). It waits, at most
  // a moment, for the renames of the rounds begun before this rename, so
  // that one flush covers them too; and a flush under way when it comes
  // covers none of them, so it waits for that one and shares the next.
  void flush_folder();

 private:
  std::filesystem::path folder_;
  std::uint64_t id_ = 0;     // its number among the folder's files
  std::uint64_t round_ = 0;  // its round, once its bytes are written
  std::uint64_t rename_ = 0;  // its number among the renames, once renamed
  std::uint64_t rounds_before_ = 0;  // rounds begun before its rename
};

}  // namespace trovella::platform::posix

#endif
