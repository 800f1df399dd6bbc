// Flushes shared by the files that copies write into one folder at about the
// same time. Every flush asks the device for a cache flush (a few
// milliseconds on many disks, whatever it carries), and the system shares
// one among the flushes under way at once, as a journaling file system
// shares its commit; so the flushes of a folder are made in rounds, each
// begun at once: those of the files written since the last round, which are
// then renamed, and that of the folder, covering the renames of the files of
// the round before. A written file waits, at most a moment, for the others
// still being written there to join its round.
//
// Safe for use from any number of threads; one object per copy service.
#ifndef TROVELLA_SERVICES_FOLDER_FLUSHES_HPP
#define TROVELLA_SERVICES_FOLDER_FLUSHES_HPP

#include "platform/file_system.hpp"
#include "services/copy_tuning.hpp"

#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>

namespace trovella::services {

class FolderFlushes {
 public:
  FolderFlushes(platform::FileSystem& files, const CopyTuning& tuning);
  FolderFlushes(const FolderFlushes&) = delete;
  FolderFlushes& operator=(const FolderFlushes&) = delete;
  ~FolderFlushes();

  // A file being written into `folder`, to be flushed and renamed into it,
  // from its announcement until it is renamed or given up (when it goes).
  class ComingFile {
   public:
    ComingFile(FolderFlushes& flushes, std::filesystem::path folder);
    ComingFile(const ComingFile&) = delete;
    ComingFile& operator=(const ComingFile&) = delete;
    ~ComingFile();

    // Called once all of the file's bytes are written, and at most once:
    // waits for the folder's next round to begin (for the other files of
    // the folder still being written, a moment at most and a few files at
    // most), then flushes `file`.
    void flush(platform::File& file);
    // Called once the flushed file is renamed into the folder.
    void renamed();
    // After `renamed()`: returns once a flush of the folder that began after
    // the rename has ended: that of the folder's next round, which waits for
    // the renames of the files of the round before, a moment at most.
    // Throws the failure of that flush, for every file whose rename it was
    // to make durable.
    void flush_folder();

   private:
    FolderFlushes& flushes_;
    std::filesystem::path folder_;
    std::uint64_t id_ = 0;      // its number among the folder's files
    std::uint64_t round_ = 0;   // the folder's round that carries its bytes, once written
    std::uint64_t rename_ = 0;  // its number among the renames, once renamed
  };

 private:
  struct Folder;
  Folder& folder_of(const std::filesystem::path& folder);

  platform::FileSystem& files_;
  const CopyTuning& tuning_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::map<std::filesystem::path, std::unique_ptr<Folder>> folders_;  // only those with files coming
};

}  // namespace trovella::services

#endif
