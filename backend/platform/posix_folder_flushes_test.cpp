#include "platform/posix_folder_flushes.hpp"

#include "platform/posix_fd.hpp"
#include "testing/temp_dir.hpp"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <future>
#include <string>
#include <thread>
#include <vector>

namespace trovella::platform::posix {
namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// A file being written into a folder as a copy writes its ".part".
struct PartFile {
  PartFile(const testing::TempDir& dir, const std::string& name)
      : coming(dir.path()), part(dir / (name + ".part")), dest(dir / name),
        fd(::open(part.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600)) {}

  // Flushes it in its round, then renames it into place and flushes the folder.
  int put_in_place() {
    int flushed = coming.flush(fd.get());
    if (flushed != 0 || ::rename(part.c_str(), dest.c_str()) != 0) return -1;
    coming.renamed();
    coming.flush_folder();
    return 0;
  }

  ComingFile coming;
  std::filesystem::path part;
  std::filesystem::path dest;
  Fd fd;
};

// A file whose bytes are written waits for the others still being written
// into its folder, to flush with them; a file whose copy never ends holds it
// a moment only.
TEST(FolderFlushes, WrittenFilesWaitAMomentForTheOthersOfTheirFolder) {
  testing::TempDir dir;
  PartFile first(dir, "first.mkv");
  PartFile second(dir, "second.mkv");
  const auto began = Clock::now();
  auto first_placed = std::async(std::launch::async, [&] {
    int result = first.put_in_place();
    return std::pair(result, Clock::now());
  });
  std::this_thread::sleep_for(20ms);
  const auto second_written = Clock::now();
  EXPECT_EQ(second.put_in_place(), 0);
  auto [result, placed_at] = first_placed.get();
  EXPECT_EQ(result, 0);
  // Unless this thread was held up past the longest wait.
  EXPECT_TRUE(placed_at >= second_written || second_written - began >= 100ms);
  EXPECT_TRUE(std::filesystem::exists(first.dest));
  EXPECT_TRUE(std::filesystem::exists(second.dest));

  PartFile stuck(dir, "stuck.mkv");
  PartFile third(dir, "third.mkv");
  EXPECT_EQ(third.put_in_place(), 0);
  EXPECT_TRUE(std::filesystem::exists(third.dest));
}

// A flushed file that is renamed only after a long read-back holds the
// flushes of the others of its folder a moment only.
TEST(FolderFlushes, AFileSlowToBeRenamedHoldsTheOthersAMomentOnly) {
  testing::TempDir dir;
  PartFile slow(dir, "slow.mkv");
  ASSERT_EQ(slow.coming.flush(slow.fd.get()), 0);
  PartFile next(dir, "next.mkv");
  const auto began = Clock::now();
  EXPECT_EQ(next.put_in_place(), 0);
  EXPECT_LT(Clock::now() - began, 1s);
  ASSERT_EQ(::rename(slow.part.c_str(), slow.dest.c_str()), 0);
  slow.coming.renamed();
  slow.coming.flush_folder();
}

// Files written at scattered times, some given up after their flush (a
// failed fsync, a failed rename): each of the others is in place, with its
// bytes, when its folder flush returns, and none waits for the given-up ones
// longer than a moment.
TEST(FolderFlushes, EveryPlacedFileIsInPlaceWhateverTheOthersDo) {
  testing::TempDir dir;
  constexpr int kFiles = 40;
  std::vector<std::future<bool>> placed;
  const auto began = Clock::now();
  for (int i = 0; i < kFiles; ++i) {
    placed.push_back(std::async(std::launch::async, [&dir, i] {
      PartFile file(dir, "file" + std::to_string(i) + ".mkv");
      std::this_thread::sleep_for(std::chrono::milliseconds(i * 7 % 30));
      const std::string bytes(1000 + i, 'a' + i % 26);
      if (::write(file.fd.get(), bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return false;
      if (i % 6 == 5) return file.coming.flush(file.fd.get()) == 0;
      return file.put_in_place() == 0 && testing::read_file(file.dest) == bytes;
    }));
  }
  for (auto& file : placed) EXPECT_TRUE(file.get());
  EXPECT_LT(Clock::now() - began, 2s);
  for (int i = 5; i < kFiles; i += 6)
    EXPECT_FALSE(std::filesystem::exists(dir / ("file" + std::to_string(i) + ".mkv")));
}

}  // namespace
}  // namespace trovella::platform::posix
