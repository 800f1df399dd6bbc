// Flushes shared by the files that the threads of the process write into one
// folder at about the same time. Every fsync asks the device for a cache
// flush (a few milliseconds on many disks, whatever it carries), and the
// system shares one among the fsyncs under way at once, as a journaling file
// system shares its commit; so the fsyncs of a folder are made in flushes,
// each begun at once: those of the files written since the last one, which
// are then renamed, and that of the folder, covering the renames of the
// files of the flush before. A written file waits, at most a moment, for the
// others still being written there to join its flush.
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
  // waits for the folder's next flush to begin (for the other files of the
  // folder still being written, a moment at most and a few files at most),
  // then flushes the open file `fd` to the device. Returns fsync's result
  // (errno set).
  int flush(int fd);
  // Called once the flushed file is renamed into the folder.
  void renamed();
  // After `renamed()`: returns once a flush of the folder that began after
  // the rename has ended (best effort, as sync_directory): that of the
  // folder's next flush, which waits for the renames of the files of the
  // flush before, a moment at most.
  void flush_folder();

 private:
  std::filesystem::path folder_;
  std::uint64_t id_ = 0;     // its number among the folder's files
  std::uint64_t flush_ = 0;  // the folder's flush that carries its bytes, once written
  std::uint64_t rename_ = 0;  // its number among the renames, once renamed
};

}  // namespace trovella::platform::posix

#endif
