#include "platform/posix_folder_flushes.hpp"

#include "platform/posix_fd.hpp"

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>

namespace trovella::platform::posix {

namespace {

// Longest a flush waits for the renames announced before it: a copy that
// takes longer (a slow drive, a long read-back) is not waited for.
constexpr std::chrono::milliseconds kMostWait{100};

struct Folder {
  std::uint64_t announced = 0;
  std::set<std::uint64_t> coming;  // announcements not yet renamed or given up
  std::uint64_t renamed = 0;
  std::uint64_t covered = 0;  // renames covered by a flush that has ended
  bool flushing = false;
  int users = 0;  // ComingRename objects of this folder
};

std::mutex mutex;
std::condition_variable changed;
std::map<std::string, Folder> folders;  // only those with users

Folder& folder_of(const std::filesystem::path& folder) { return folders[folder.native()]; }

}  // namespace

ComingRename::ComingRename(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::lock_guard lock(mutex);
  Folder& state = folder_of(folder_);
  ++state.users;
  announced_ = ++state.announced;
  state.coming.insert(announced_);
}

ComingRename::~ComingRename() {
  std::lock_guard lock(mutex);
  auto entry = folders.find(folder_.native());
  if (entry->second.coming.erase(announced_) > 0) changed.notify_all();
  if (--entry->second.users == 0) folders.erase(entry);
}

void ComingRename::renamed() {
  std::lock_guard lock(mutex);
  Folder& state = folder_of(folder_);
  state.coming.erase(announced_);
  rename_ = ++state.renamed;
  announced_before_ = state.announced;
  changed.notify_all();
}

void ComingRename::flush_folder() {
  const auto wait_until = std::chrono::steady_clock::now() + kMostWait;
  std::unique_lock lock(mutex);
  Folder& state = folder_of(folder_);
  while (state.covered < rename_) {
    bool others_coming = !state.coming.empty() && *state.coming.begin() <= announced_before_;
    if (state.flushing) {
      changed.wait(lock);
    } else if (others_coming && std::chrono::steady_clock::now() < wait_until) {
      changed.wait_until(lock, wait_until);
    } else {
      state.flushing = true;
      const std::uint64_t covers = state.renamed;
      lock.unlock();
      sync_directory(folder_);
      lock.lock();
      state.flushing = false;
      state.covered = covers;
      changed.notify_all();
    }
  }
}

}  // namespace trovella::platform::posix
