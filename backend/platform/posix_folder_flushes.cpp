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

// Longest that what a flush is to carry waits for it to begin: a copy that
// takes longer (a large file, a slow drive, a long read-back) is not waited
// for.
constexpr std::chrono::milliseconds kMostWait{100};
// Most files whose bytes or renames one flush carries: the files behind
// them need not wait for a flush that is already large. Well below the
// copies that a queue run has under way (16), which hold the files of two
// flushes while the next ones are written.
constexpr std::size_t kMostInFlush = 10;
// Longest a flush waits for the next file while none is being written: the
// next one of a series is announced a moment after the one before it is
// written.
constexpr std::chrono::milliseconds kNextFileWait{5};

struct Folder {
  std::uint64_t files = 0;  // files announced
  std::set<std::uint64_t> writing;  // files whose bytes are not all written yet
  std::vector<std::uint64_t> waiting;  // written files waiting for the next flush
  std::set<std::uint64_t> placing;  // files of the flushes begun not yet renamed
  std::uint64_t flushes_begun = 0;
  std::uint64_t renamed = 0;
  std::uint64_t claimed = 0;  // renames that the flushes begun cover
  std::uint64_t covered = 0;  // renames covered by a folder fsync that has ended
  bool folder_due = false;  // the last flush's folder fsync is still to begin
  bool folder_flushing = false;
  Clock::time_point pending_since;  // when the next flush first had something to carry
  Clock::time_point last_news;  // when a file was last announced or written
  int users = 0;  // ComingFile objects of this folder

  bool pending() const { return !waiting.empty() || renamed > claimed; }

  // Whether the next flush is to begin now; otherwise until when to wait.
  bool due(Clock::time_point now, Clock::time_point& wait_until) const {
    wait_until = Clock::time_point::max();
    if (folder_due || folder_flushing || !pending()) return false;
    if (now >= pending_since + kMostWait) return true;
    wait_until = pending_since + kMostWait;
    // The files of the last flush are renamed a moment after it (or read
    // back first, when verified), for the next one to cover.
    if (!placing.empty()) return false;
    if (waiting.size() + (renamed - claimed) >= kMostInFlush) return true;
    if (!writing.empty()) return false;
    // With nothing being written, renames alone go at once, and written
    // files wait a moment for the next one of a series.
    if (waiting.empty() || now >= last_news + kNextFileWait) return true;
    wait_until = std::min(wait_until, last_news + kNextFileWait);
    return false;
  }

  void begin_flush() {
    placing.insert(waiting.begin(), waiting.end());
    waiting.clear();
    ++flushes_begun;
    if (renamed > claimed) {
      folder_due = true;
      claimed = renamed;
    }
  }

  // Marks that something comes for the next flush.
  void note_pending(Clock::time_point now) {
    if (!pending()) pending_since = now;
  }
};

std::mutex mutex;
std::condition_variable changed;
std::map<std::string, Folder> folders;  // only those with users

Folder& folder_of(const std::filesystem::path& folder) { return folders[folder.native()]; }

// Waits under `lock` until `done()`, beginning the folder's next flush
// whenever it is due.
template <class Done>
void wait_for(std::unique_lock<std::mutex>& lock, Folder& state, Done done) {
  while (!done()) {
    Clock::time_point wait_until;
    if (state.due(Clock::now(), wait_until)) {
      state.begin_flush();
      changed.notify_all();
    } else if (wait_until == Clock::time_point::max()) {
      changed.wait(lock);
    } else {
      changed.wait_until(lock, wait_until);
    }
  }
}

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
  std::erase(state.waiting, id_);
  if (state.writing.erase(id_) + state.placing.erase(id_) > 0) changed.notify_all();
  if (--state.users == 0) folders.erase(entry);
}

int ComingFile::flush(int fd) {
  {
    std::unique_lock lock(mutex);
    Folder& state = folder_of(folder_);
    const auto now = Clock::now();
    state.note_pending(now);
    state.writing.erase(id_);
    state.waiting.push_back(id_);
    state.last_news = now;
    flush_ = state.flushes_begun + 1;
    changed.notify_all();
    wait_for(lock, state, [&] { return state.flushes_begun >= flush_; });
  }
  return ::fsync(fd);
}

void ComingFile::renamed() {
  std::lock_guard lock(mutex);
  Folder& state = folder_of(folder_);
  state.note_pending(Clock::now());
  state.placing.erase(id_);
  rename_ = ++state.renamed;
  changed.notify_all();
}

void ComingFile::flush_folder() {
  std::unique_lock lock(mutex);
  Folder& state = folder_of(folder_);
  wait_for(lock, state, [&] {
    if (state.covered >= rename_) return true;
    if (!state.folder_due || state.claimed < rename_) return false;
    // This rename's flush has begun: its folder fsync is done here.
    state.folder_due = false;
    state.folder_flushing = true;
    const std::uint64_t covers = state.claimed;
    lock.unlock();
    sync_directory(folder_);
    lock.lock();
    state.folder_flushing = false;
    state.covered = covers;
    changed.notify_all();
    return true;
  });
}

}  // namespace trovella::platform::posix
