#include "platform/posix_folder_flushes.hpp"

#include "platform/posix_fd.hpp"

#include <condition_variable>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

namespace trovella::platform::posix {

namespace {

struct FolderFlushes {
  // Callers are numbered in the order they come; a flush covers those that
  // came before it began.
  struct Folder {
    std::uint64_t came = 0;
    std::uint64_t covered = 0;
    bool flushing = false;
    int waiting = 0;
  };

  std::mutex mutex;
  std::condition_variable ended;
  std::map<std::string, Folder> folders;  // only those with callers waiting
};

FolderFlushes& shared() {
  static FolderFlushes flushes;
  return flushes;
}

}  // namespace

void flush_folder_shared(const std::filesystem::path& folder) {
  FolderFlushes& flushes = shared();
  std::unique_lock lock(flushes.mutex);
  auto entry = flushes.folders.try_emplace(folder.native()).first;
  FolderFlushes::Folder& state = entry->second;
  const std::uint64_t number = ++state.came;
  ++state.waiting;
  while (state.covered < number) {
    if (state.flushing) {
      flushes.ended.wait(lock);
      continue;
    }
    state.flushing = true;
    const std::uint64_t covers = state.came;
    lock.unlock();
    sync_directory(folder);
    lock.lock();
    state.flushing = false;
    state.covered = covers;
    flushes.ended.notify_all();
  }
  if (--state.waiting == 0) flushes.folders.erase(entry);
}

}  // namespace trovella::platform::posix
