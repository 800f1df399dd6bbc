#include "services/folder_flushes.hpp"

#include "testing/memory_file_system.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace trovella::services {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A file being written into a folder as a copy writes its ".part".
struct PartFile {
  PartFile(FolderFlushes& flushes, platform::FileSystem& files, const fs::path& folder, const std::string& name)
      : files(files), coming(flushes, folder), part(folder / (name + ".part")), dest(folder / name),
        file(files.create_new(part, dest)) {}

  // Flushes it in its round, then renames it into place and flushes the
  // folder; false when any of that fails.
  bool put_in_place() {
    try {
      coming.flush(*file);
      file->close();
      files.rename(part, dest);
      coming.renamed();
      coming.flush_folder();
      return true;
    } catch (const fs::filesystem_error&) {
      return false;
    }
  }

  platform::FileSystem& files;
  FolderFlushes::ComingFile coming;
  fs::path part;
  fs::path dest;
  std::unique_ptr<platform::File> file;
};

// A file whose bytes are written waits for the others still being written
// into its folder, to flush with them; a file whose copy never ends holds it
// a moment only.
TEST(FolderFlushes, WrittenFilesWaitAMomentForTheOthersOfTheirFolder) {
  testing::TempDir dir;
  CopyTuning tuning;
  FolderFlushes flushes(platform::system_file_system(), tuning);
  PartFile first(flushes, platform::system_file_system(), dir.path(), "first.mkv");
  PartFile second(flushes, platform::system_file_system(), dir.path(), "second.mkv");
  const auto began = Clock::now();
  auto first_placed = std::async(std::launch::async, [&] {
    bool placed = first.put_in_place();
    return std::pair(placed, Clock::now());
  });
  std::this_thread::sleep_for(20ms);
  const auto second_written = Clock::now();
  EXPECT_TRUE(second.put_in_place());
  auto [placed, placed_at] = first_placed.get();
  EXPECT_TRUE(placed);
  // Unless this thread was held up past the longest wait.
  EXPECT_TRUE(placed_at >= second_written || second_written - began >= tuning.flush_most_wait);
  EXPECT_TRUE(fs::exists(first.dest));
  EXPECT_TRUE(fs::exists(second.dest));

  PartFile stuck(flushes, platform::system_file_system(), dir.path(), "stuck.mkv");
  PartFile third(flushes, platform::system_file_system(), dir.path(), "third.mkv");
  EXPECT_TRUE(third.put_in_place());
  EXPECT_TRUE(fs::exists(third.dest));
}

// A flushed file that is renamed only after a long read-back holds the
// flushes of the others of its folder a moment only.
TEST(FolderFlushes, AFileSlowToBeRenamedHoldsTheOthersAMomentOnly) {
  testing::TempDir dir;
  CopyTuning tuning;
  platform::FileSystem& files = platform::system_file_system();
  FolderFlushes flushes(files, tuning);
  PartFile slow(flushes, files, dir.path(), "slow.mkv");
  slow.coming.flush(*slow.file);
  PartFile next(flushes, files, dir.path(), "next.mkv");
  const auto began = Clock::now();
  EXPECT_TRUE(next.put_in_place());
  EXPECT_LT(Clock::now() - began, 1s);
  slow.file->close();
  files.rename(slow.part, slow.dest);
  slow.coming.renamed();
  slow.coming.flush_folder();
}

// Files written at scattered times, some given up after their flush (a
// failed flush, a failed rename): each of the others is in place, with its
// bytes, when its folder flush returns, and none waits for the given-up ones
// longer than a moment. The flushes of the device are shared: far fewer than
// one per file and one per rename.
TEST(FolderFlushes, EveryPlacedFileIsInPlaceWhateverTheOthersDo) {
  testing::MemoryFileSystem files;
  files.set_device_flush_time(2ms);
  files.create_folders("/drive/Show");
  CopyTuning tuning;
  FolderFlushes flushes(files, tuning);
  constexpr int kFiles = 40;
  std::vector<std::future<bool>> placed;
  const auto began = Clock::now();
  for (int i = 0; i < kFiles; ++i) {
    placed.push_back(std::async(std::launch::async, [&, i] {
      PartFile file(flushes, files, "/drive/Show", "file" + std::to_string(i) + ".mkv");
      std::this_thread::sleep_for(std::chrono::milliseconds(i * 7 % 30));
      const std::string bytes(1000 + i, static_cast<char>('a' + i % 26));
      file.file->write_at(0, bytes);
      if (i % 6 == 5) {
        file.coming.flush(*file.file);
        return true;
      }
      return file.put_in_place() && files.read_file(file.dest) == bytes;
    }));
  }
  for (auto& file : placed) EXPECT_TRUE(file.get());
  EXPECT_LT(Clock::now() - began, 2s);
  for (int i = 5; i < kFiles; i += 6) EXPECT_FALSE(files.exists(fs::path("/drive/Show") / ("file" + std::to_string(i) + ".mkv")));
  testing::MemoryFileSystem::Counts counts = files.counts();
  EXPECT_EQ(counts.file_flushes, kFiles);
  EXPECT_EQ(counts.renames, kFiles - kFiles / 6);
  EXPECT_LT(counts.folder_flushes, counts.renames / 2);
  EXPECT_LT(counts.device_flushes, (counts.file_flushes + counts.renames) / 3);
}

// A folder flush that fails is the failure of every file whose rename it was
// to make durable; another folder's files are not touched by it.
TEST(FolderFlushes, AFailedFolderFlushFailsTheFilesItCovers) {
  testing::MemoryFileSystem files;
  files.create_folders("/drive/A");
  files.create_folders("/drive/B");
  files.fail({.call = testing::MemoryFileSystem::Call::flush_folder, .below = "/drive/A", .times = -1});
  CopyTuning tuning;
  FolderFlushes flushes(files, tuning);
  std::vector<std::future<bool>> in_a;
  std::vector<std::future<bool>> in_b;
  for (int i = 0; i < 6; ++i) {
    for (auto [folder, results] : {std::pair{"/drive/A", &in_a}, std::pair{"/drive/B", &in_b}}) {
      results->push_back(std::async(std::launch::async, [&, folder = std::string(folder), i] {
        return PartFile(flushes, files, folder, "file" + std::to_string(i) + ".mkv").put_in_place();
      }));
    }
  }
  for (auto& placed : in_a) EXPECT_FALSE(placed.get());
  for (auto& placed : in_b) EXPECT_TRUE(placed.get());
}

}  // namespace
}  // namespace trovella::services
