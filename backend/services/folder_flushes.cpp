#include "services/folder_flushes.hpp"

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <set>
#include <vector>

namespace trovella::services {

namespace {

using Clock = std::chrono::steady_clock;

}  // namespace

struct FolderFlushes::Folder {
  explicit Folder(const CopyTuning& tuning) : tuning(tuning) {}

  const CopyTuning& tuning;
  std::uint64_t files = 0;             // files announced
  std::set<std::uint64_t> writing;     // files whose bytes are not all written yet
  std::vector<std::uint64_t> waiting;  // written files waiting for the next round
  std::set<std::uint64_t> placing;     // files of the rounds begun not yet renamed
  std::uint64_t rounds_begun = 0;
  std::uint64_t renamed = 0;
  std::uint64_t claimed = 0;  // renames that the rounds begun cover
  std::uint64_t covered = 0;  // renames covered by a folder flush that has ended
  bool folder_due = false;    // the last round's folder flush is still to begin
  bool folder_flushing = false;
  // Folder flushes that failed: the renames they were to cover, and why.
  // Each file it fails is told with a failure of its own: one exception
  // thrown on several threads would be shared by them.
  struct Failure {
    std::uint64_t first_rename = 0;
    std::uint64_t last_rename = 0;
    std::error_code error;
  };
  std::vector<Failure> failures;
  Clock::time_point pending_since;  // when the next round first had something to carry
  Clock::time_point last_news;      // when a file was last announced or written
  int users = 0;                    // ComingFile objects of this folder

  bool pending() const { return !waiting.empty() || renamed > claimed; }

  // Whether the next round is to begin now; otherwise until when to wait.
  bool due(Clock::time_point now, Clock::time_point& wait_until) const {
    wait_until = Clock::time_point::max();
    if (folder_due || folder_flushing || !pending()) return false;
    if (now >= pending_since + tuning.flush_most_wait) return true;
    wait_until = pending_since + tuning.flush_most_wait;
    // The files of the last round are renamed a moment after it (or read
    // back first, when verified), for the next one to cover.
    if (!placing.empty()) return false;
    if (waiting.size() + (renamed - claimed) >= tuning.flush_most_files) return true;
    if (!writing.empty()) return false;
    // With nothing being written, renames alone go at once, and written
    // files wait a moment for the next one of a series.
    if (waiting.empty() || now >= last_news + tuning.flush_next_file_wait) return true;
    wait_until = std::min(wait_until, last_news + tuning.flush_next_file_wait);
    return false;
  }

  void begin_round() {
    placing.insert(waiting.begin(), waiting.end());
    waiting.clear();
    ++rounds_begun;
    if (renamed > claimed) {
      folder_due = true;
      claimed = renamed;
    }
  }

  // Marks that something comes for the next round.
  void note_pending(Clock::time_point now) {
    if (!pending()) pending_since = now;
  }

  // Waits under `lock` until `done()`, beginning the folder's next round
  // whenever it is due.
  template <class Done>
  void wait_for(std::unique_lock<std::mutex>& lock, std::condition_variable& changed, Done done) {
    while (!done()) {
      Clock::time_point wait_until;
      if (due(Clock::now(), wait_until)) {
        begin_round();
        changed.notify_all();
      } else if (wait_until == Clock::time_point::max()) {
        changed.wait(lock);
      } else {
        changed.wait_until(lock, wait_until);
      }
    }
  }
};

FolderFlushes::FolderFlushes(platform::FileSystem& files, const CopyTuning& tuning)
    : files_(files), tuning_(tuning) {}

FolderFlushes::~FolderFlushes() = default;

FolderFlushes::Folder& FolderFlushes::folder_of(const std::filesystem::path& folder) {
  std::unique_ptr<Folder>& state = folders_[folder];
  if (!state) state = std::make_unique<Folder>(tuning_);
  return *state;
}

FolderFlushes::ComingFile::ComingFile(FolderFlushes& flushes, std::filesystem::path folder)
    : flushes_(flushes), folder_(std::move(folder)) {
  std::lock_guard lock(flushes_.mutex_);
  Folder& state = flushes_.folder_of(folder_);
  ++state.users;
  id_ = ++state.files;
  state.writing.insert(id_);
  state.last_news = Clock::now();
  flushes_.changed_.notify_all();
}

FolderFlushes::ComingFile::~ComingFile() {
  std::lock_guard lock(flushes_.mutex_);
  auto entry = flushes_.folders_.find(folder_);
  Folder& state = *entry->second;
  std::erase(state.waiting, id_);
  if (state.writing.erase(id_) + state.placing.erase(id_) > 0) flushes_.changed_.notify_all();
  if (--state.users == 0) flushes_.folders_.erase(entry);
}

void FolderFlushes::ComingFile::flush(platform::File& file) {
  {
    std::unique_lock lock(flushes_.mutex_);
    Folder& state = flushes_.folder_of(folder_);
    const auto now = Clock::now();
    state.note_pending(now);
    state.writing.erase(id_);
    state.waiting.push_back(id_);
    state.last_news = now;
    round_ = state.rounds_begun + 1;
    flushes_.changed_.notify_all();
    state.wait_for(lock, flushes_.changed_, [&] { return state.rounds_begun >= round_; });
  }
  file.flush();
}

void FolderFlushes::ComingFile::renamed() {
  std::lock_guard lock(flushes_.mutex_);
  Folder& state = flushes_.folder_of(folder_);
  state.note_pending(Clock::now());
  state.placing.erase(id_);
  rename_ = ++state.renamed;
  flushes_.changed_.notify_all();
}

void FolderFlushes::ComingFile::flush_folder() {
  std::unique_lock lock(flushes_.mutex_);
  Folder& state = flushes_.folder_of(folder_);
  state.wait_for(lock, flushes_.changed_, [&] {
    if (state.covered >= rename_) return true;
    if (!state.folder_due || state.claimed < rename_) return false;
    // This rename's round has begun: its folder flush is made here.
    state.folder_due = false;
    state.folder_flushing = true;
    const std::uint64_t first = state.covered + 1;
    const std::uint64_t covers = state.claimed;
    lock.unlock();
    std::error_code error;
    try {
      flushes_.files_.flush_folder(folder_);
    } catch (const std::filesystem::filesystem_error& failure) {
      error = failure.code();
    }
    lock.lock();
    if (error) state.failures.push_back({first, covers, error});
    state.folder_flushing = false;
    state.covered = covers;
    flushes_.changed_.notify_all();
    return true;
  });
  for (const Folder::Failure& failure : state.failures)
    if (rename_ >= failure.first_rename && rename_ <= failure.last_rename)
      throw std::filesystem::filesystem_error("cannot flush", folder_, failure.error);
}

}  // namespace trovella::services
