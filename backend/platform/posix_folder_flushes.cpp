#include "platform/posix_folder_flushes.hpp"

#include "platform/posix_fd.hpp"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <vector>

namespace trovella::platform::posix {

namespace {

using Clock = std::chrono::steady_clock;

// Longest a round waits for the files still being written, and a folder
// flush for the renames of the rounds before it: a copy that takes longer (a
// large file, a slow drive, a long read-back) is not waited for.
constexpr std::chrono::milliseconds kMostWait{100};
// Most files flushed in one round: the files behind them need not wait for
// a round that is already large.
constexpr std::size_t kMostInRound = 8;
// Longest a round waits for the next file while none is being written: the
// next one of a series is announced a moment after the one before it is
// written.
constexpr std::chrono::milliseconds kNextFileWait{5};

struct Folder {
  std::uint64_t files = 0;  // files announced
  std::set<std::uint64_t> writing;  // files whose bytes are not all written yet
  std::vector<std::uint64_t> gathering;  // written files waiting for their round to begin
  Clock::time_point gathering_since;
  Clock::time_point last_news;  // when a file was last announced or written
  std::uint64_t rounds_begun = 0;  // the round gathering is the next one
  std::map<std::uint64_t, std::uint64_t> coming;  // flushing files not yet renamed, with their rounds
  std::uint64_t renamed = 0;
  std::uint64_t covered = 0;  // renames covered by a folder flush that has ended
  bool flushing = false;
  int users = 0;  // ComingFile objects of this folder
};

std::mutex mutex;
std::condition_variable changed;
std::map<std::string, Folder> folders;  // only those with users

Folder& folder_of(const std::filesystem::path& folder) { return folders[folder.native()]; }

}  // namespace

ComingFile::ComingFile(std::filesystem::path folder) : folder_(std::move(folder)) {
  std::lock_guard lock(mutex);
  Folder& state = folder_of(folder_);
  ++state.users;
  id_ = ++state.files;
  state.writing.insert(id_);
  state.last_news = Clock::now();
  changed.notify_all();
}

ComingFile::~ComingFile() {
  std::lock_guard lock(mutex);
  auto entry = folders.find(folder_.native());
  Folder& state = entry->second;
  if (state.writing.erase(id_) + state.coming.erase(id_) > 0) changed.notify_all();
  if (--state.users == 0) folders.erase(entry);
}

int ComingFile::flush(int fd) {
  {
    std::unique_lock lock(mutex);
    Folder& state = folder_of(folder_);
    state.writing.erase(id_);
    state.last_news = Clock::now();
    if (state.gathering.empty()) state.gathering_since = state.last_news;
    state.gathering.push_back(id_);
    round_ = state.rounds_begun + 1;
    changed.notify_all();
    const auto most_until = state.gathering_since + kMostWait;
    while (state.rounds_begun < round_) {
      const auto now = Clock::now();
      const auto wait_until = state.writing.empty()
                                  ? std::min(most_until, state.last_news + kNextFileWait)
                                  : most_until;
      if (state.gathering.size() >= kMostInRound || now >= wait_until) {
        for (std::uint64_t file : state.gathering) state.coming.emplace(file, round_);
        state.gathering.clear();
        ++state.rounds_begun;
        changed.notify_all();
      } else {
        changed.wait_until(lock, wait_until);
      }
    }
  }
  return ::fsync(fd);
}

void ComingFile::renamed() {
  std::lock_guard lock(mutex);
  Folder& state = folder_of(folder_);
  state.coming.erase(id_);
  rename_ = ++state.renamed;
  rounds_before_ = state.rounds_begun;
  changed.notify_all();
}

void ComingFile::flush_folder() {
  const auto wait_until = Clock::now() + kMostWait;
  std::unique_lock lock(mutex);
  Folder& state = folder_of(folder_);
  while (state.covered < rename_) {
    bool others_coming = std::any_of(state.coming.begin(), state.coming.end(),
                                     [&](const auto& file) { return file.second <= rounds_before_; });
    if (state.flushing) {
      changed.wait(lock);
    } else if (others_coming && Clock::now() < wait_until) {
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
