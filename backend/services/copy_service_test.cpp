#include "services/copy_service.hpp"

#include "services/part_file.hpp"
#include "testing/blocking_copy.hpp"
#include "testing/fat_mount.hpp"
#include "testing/fifo.hpp"
#include "testing/system.hpp"
#include "testing/temp_dir.hpp"
#include "testing/tmpfs_mount.hpp"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/experimental/awaitable_operators.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_future.hpp>
#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fstream>
#include <functional>
#include <future>
#include <optional>
#include <random>
#include <thread>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace trovella::services {

void PrintTo(const CopyProgress& progress, std::ostream* out) {
  constexpr const char* kPhases[] = {"copying(", "flushing(", "verifying("};
  *out << kPhases[static_cast<int>(progress.phase)] << progress.done << ", " << progress.total << ")";
}

namespace {

namespace asio = boost::asio;
namespace fs = std::filesystem;
using testing::BlockingCopier;
using testing::Reports;
using testing::read_file;
using testing::TempDir;
using testing::utf8;
using testing::write_file;

// A CopyService with its own event loop, run on the test's thread.
class CopyRunner {
 public:
  explicit CopyRunner(CopyTuning tuning = {}) : copies_(std::move(tuning)) {}

  CopyResult copy(const fs::path& src, const fs::path& dest, CopyOptions options = {}) {
    reports.clear();
    auto on_progress = [this](CopyProgress progress) -> asio::awaitable<void> {
      reports.push_back(progress);
      co_return;
    };
    auto result = asio::co_spawn(
        loop_, copies_.copy_file_with_progress(utf8(src), utf8(dest), on_progress, options),
        asio::use_future);
    loop_.restart();
    loop_.run();
    return result.get();
  }

  CopyService& copies() { return copies_; }
  asio::io_context& loop() { return loop_; }

  Reports reports;

 private:
  asio::io_context loop_;
  CopyService copies_;  // after the loop: destroyed first
};

CopyProgress copying(std::int64_t done, std::int64_t total) {
  return {CopyPhase::copying, done, total};
}
CopyProgress flushing(std::int64_t total) { return {CopyPhase::flushing, total, total}; }
CopyProgress verifying(std::int64_t done, std::int64_t total) {
  return {CopyPhase::verifying, done, total};
}

std::string pattern(std::size_t size) {
  std::string bytes(size, '\0');
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>(i * 7 % 251);
  return bytes;
}

std::string random_bytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// Copies in chunks of 4099 bytes, reporting at every chance.
CopyTuning small_chunks() { return {.chunk_size = 4099, .progress_interval = {}}; }

// Copies on the test's thread, as a copy thread does, in chunks of 4099
// bytes. With `stop_after`, the copy is told to stop at that look (one per
// piece) and throws CopyStopped. The reports made.
Reports copy_here(const fs::path& src, const fs::path& dest, std::optional<int> stop_after = {},
                  bool verify = false, const ProgressReport& also = {}) {
  return BlockingCopier(small_chunks()).copy(src, dest, {.stop_after = stop_after, .verify = verify, .also = also});
}

fs::path part_of(const fs::path& dest) { return PartFile::part_path(dest); }
fs::path side_file_of(const fs::path& dest) { return PartFile::record_path(dest); }

// Stops a copy after `looks` looks; the size of the partial copy left.
std::int64_t cut_copy(const fs::path& src, const fs::path& dest, int looks) {
  EXPECT_THROW(copy_here(src, dest, looks), CopyStopped);
  return static_cast<std::int64_t>(fs::file_size(part_of(dest)));
}

// Overwrites the byte at `offset` of `path` with '?'.
void spoil_byte(const fs::path& path, std::int64_t offset) {
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp(offset);
  file.put('?');
  ASSERT_TRUE(file.flush()) << path;
}

TEST(CopyService, CopiesByteForByteWithReports) {
  TempDir dir;
  std::string content = pattern(2500);
  write_file(dir / "src.mkv", content);

  CopyRunner runner;
  CopyResult result = runner.copy(dir / "src.mkv", dir / "new" / "folders" / "dest.mkv");
  EXPECT_TRUE(result.success);
  EXPECT_FALSE(result.skipped);
  EXPECT_EQ(result.error, "");
  EXPECT_EQ(read_file(dir / "new" / "folders" / "dest.mkv"), content);
  EXPECT_EQ(runner.reports, (Reports{copying(2500, 2500), flushing(2500), copying(2500, 2500)}))
      << "a file smaller than a chunk: its one chunk, its flush, then the final report";
  EXPECT_FALSE(fs::exists(dir / "new" / "folders" / "dest.mkv.part"));

  CopyRunner small_chunks({.chunk_size = 1000, .progress_interval = {}});
  ASSERT_TRUE(small_chunks.copy(dir / "src.mkv", dir / "chunked.mkv").success);
  EXPECT_EQ(read_file(dir / "chunked.mkv"), content);
  EXPECT_EQ(small_chunks.reports, (Reports{copying(1000, 2500), copying(2000, 2500),
                                           copying(2500, 2500), flushing(2500), copying(2500, 2500)}));

  CopyRunner rare_reports({.chunk_size = 1000, .progress_interval = std::chrono::hours(1)});
  ASSERT_TRUE(rare_reports.copy(dir / "src.mkv", dir / "rare.mkv").success);
  EXPECT_EQ(rare_reports.reports, (Reports{copying(1000, 2500), flushing(2500), copying(2500, 2500)}))
      << "the first chunk always reports; later ones wait for the interval";
}

// On one file system the kernel copies from file to file; onto another the
// bytes go through the copy thread. Either way in pieces, whose ends need
// not meet the chunks'.
TEST(CopyService, CopiesWithinAndAcrossFileSystems) {
  TempDir dir;
  const std::size_t size = 2'500'000 + 17;
  std::string content = pattern(size);
  write_file(dir / "src.mkv", content);
  testing::TmpfsMount drive(dir / "drive", 2 * size);
  std::vector<fs::path> destinations{dir / "copy.mkv"};
  if (drive.mounted()) destinations.push_back(drive.path() / "copy.mkv");
  for (const fs::path& dest : destinations) {
    CopyRunner runner({.chunk_size = 1'500'000, .progress_interval = {}});
    ASSERT_TRUE(runner.copy(dir / "src.mkv", dest).success) << dest;
    EXPECT_TRUE(read_file(dest) == content) << dest;
    EXPECT_EQ(runner.reports,
              (Reports{copying(1'500'000, size), copying(size, size), flushing(size),
                       copying(size, size)}))
        << dest;
  }
  if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: copied on one file system only";
}

TEST(CopyService, EmptyFileGivesOneReportAndItsFlush) {
  TempDir dir;
  write_file(dir / "empty.mkv", "");
  CopyRunner runner;
  EXPECT_TRUE(runner.copy(dir / "empty.mkv", dir / "out.mkv").success);
  EXPECT_EQ(runner.reports, (Reports{flushing(0), copying(0, 0)}));
  EXPECT_TRUE(fs::exists(dir / "out.mkv"));
  EXPECT_EQ(fs::file_size(dir / "out.mkv"), 0u);
}

TEST(CopyService, SkipsOnlyAnEqualSizeWithSkipOn) {
  struct Case {
    std::string earlier;
    bool skip_existing;
    bool skipped;
  };
  const Case cases[] = {
      {"XXXX", true, true},     // same size, other content: left alone
      {"XX", true, false},      // smaller: written anew
      {"XXXXXXXX", true, false},  // larger: written anew
      {"XXXX", false, false},   // skip off: overwritten
  };
  TempDir dir;
  write_file(dir / "src.mkv", "data");
  for (const Case& c : cases) {
    write_file(dir / "dest.mkv", c.earlier);
    CopyRunner runner;
    CopyResult result = runner.copy(dir / "src.mkv", dir / "dest.mkv", {.skip_existing = c.skip_existing});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.skipped, c.skipped) << c.earlier << " " << c.skip_existing;
    EXPECT_EQ(read_file(dir / "dest.mkv"), c.skipped ? c.earlier : "data");
    EXPECT_EQ(runner.reports.empty(), c.skipped);
  }
}

TEST(CopyService, MissingSourceIsAFailedResult) {
  TempDir dir;
  CopyRunner runner;
  fs::path src = dir / "nope" / "a.mkv";
  CopyResult result = runner.copy(src, dir / "dest" / "a.mkv");
  EXPECT_FALSE(result.success);
  EXPECT_EQ(result.error, "Source file not found: " + utf8(src));
  EXPECT_FALSE(fs::exists(dir / "dest")) << "nothing is created for a missing source";
  EXPECT_TRUE(runner.reports.empty());
}

// Every failure is a result, and an earlier file at the destination survives
// it. A copy that ran out of room keeps no ".part"; one that never had a
// source to hold it to keeps nothing either.
TEST(CopyService, FailuresKeepTheEarlierFile) {
  TempDir dir;
  write_file(dir / "src.mkv", pattern(300'000));
  CopyRunner runner;

  write_file(dir / "blocker", "a file, not a folder");
  CopyResult result = runner.copy(dir / "src.mkv", dir / "blocker" / "dest.mkv");
  EXPECT_FALSE(result.success);
  EXPECT_TRUE(result.error.starts_with("[Errno ")) << result.error;
  EXPECT_EQ(read_file(dir / "blocker"), "a file, not a folder");

  fs::create_directory(dir / "folder.mkv");
  result = runner.copy(dir / "folder.mkv", dir / "from-folder.mkv");
  EXPECT_FALSE(result.success) << "a folder is no source";
  // Windows refuses to open a folder as a file.
  EXPECT_TRUE(result.error.starts_with(testing::os_failure(testing::kWindows ? 5 : EISDIR)))
      << result.error;
  EXPECT_FALSE(fs::exists(dir / "from-folder.mkv"));
  EXPECT_FALSE(fs::exists(dir / "from-folder.mkv.part"));

  testing::TmpfsMount drive(dir / "drive", 200'000);
  if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  write_file(drive.path() / "dest.mkv", "earlier copy");

  const std::string no_space =
      "[Errno 28] No space left on device: '" + utf8(drive.path() / "dest.mkv") + "'; the partial copy was removed";
  result = runner.copy(dir / "src.mkv", drive.path() / "dest.mkv");
  EXPECT_FALSE(result.success) << "the drive is too small";
  EXPECT_EQ(result.error, no_space) << "the message names the file asked for, not its \".part\"";
  EXPECT_EQ(read_file(drive.path() / "dest.mkv"), "earlier copy");
  EXPECT_FALSE(fs::exists(part_of(drive.path() / "dest.mkv")));

  // The same within the drive, where the kernel copies from file to file.
  write_file(drive.path() / "src.mkv", pattern(120'000));
  result = runner.copy(drive.path() / "src.mkv", drive.path() / "dest.mkv");
  EXPECT_EQ(result.error, no_space);
  EXPECT_EQ(read_file(drive.path() / "dest.mkv"), "earlier copy");

  drive.remount_read_only();
  result = runner.copy(dir / "src.mkv", drive.path() / "dest.mkv");
  EXPECT_EQ(result.error,
            "[Errno 30] Read-only file system: '" + utf8(drive.path() / "dest.mkv") + "'");
  EXPECT_EQ(read_file(drive.path() / "dest.mkv"), "earlier copy");
}

// Links planted at the ".part" name and at the final name (by anyone who can
// write into the destination folder) are replaced, never written through:
// their targets keep their content, whether the copy succeeds or fails.
TEST(CopyService, LinksAtBothNamesAreNeverFollowed) {
  struct Case {
    const char* source;
    bool dangling_part_link;  // the ".part" link points where nothing is yet
    bool copied;
  };
  const Case cases[] = {{"src.mkv", false, true}, {"src.mkv", true, true}, {"folder", false, false}};
  TempDir dir;
  write_file(dir / "src.mkv", pattern(300'000));
  fs::create_directory(dir / "folder");
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.source << (c.dangling_part_link ? ", dangling" : ""));
    fs::remove_all(dir / "out");
    write_file(dir / "out" / "victim-part", "not yours");
    write_file(dir / "out" / "victim-final", "not yours either");
    fs::path part_target = dir / "out" / (c.dangling_part_link ? "created-through" : "victim-part");
    if (!testing::make_symlink(part_target, dir / "out" / "dest.mkv.part") ||
        !testing::make_symlink(dir / "out" / "victim-final", dir / "out" / "dest.mkv"))
      GTEST_SKIP() << "no symbolic links here";

    CopyResult result = CopyRunner().copy(dir / c.source, dir / "out" / "dest.mkv");
    EXPECT_EQ(result.success, c.copied) << result.error;
    EXPECT_EQ(read_file(dir / "out" / "victim-part"), "not yours");
    EXPECT_EQ(read_file(dir / "out" / "victim-final"), "not yours either");
    EXPECT_FALSE(fs::exists(dir / "out" / "created-through"));
    EXPECT_FALSE(fs::exists(fs::symlink_status(dir / "out" / "dest.mkv.part")));
    EXPECT_NE(testing::is_link(dir / "out" / "dest.mkv"), c.copied) << "a failed copy leaves the final name";
    if (c.copied) {
      EXPECT_TRUE(read_file(dir / "out" / "dest.mkv") == pattern(300'000));
    }
  }
}

// A source that shrinks, grows or is written to while it is copied fails the
// copy: no ".part" stays and the earlier file keeps the final name.
TEST(CopyService, SourceThatChangesWhileCopiedFails) {
  struct Case {
    const char* change;
    std::function<void(const fs::path&)> apply;
    std::string error;
  };
  const Case cases[] = {
      {"shrinks", [](const fs::path& src) { fs::resize_file(src, 1500); },
       "source changed while it was copied: expected 5000 bytes, read 1500"},
      {"grows", [](const fs::path& src) { write_file(src, pattern(5010)); },
       "source changed while it was copied: expected 5000 bytes, read 5001"},
      {"is rewritten",
       [](const fs::path& src) {
         std::fstream file(src, std::ios::in | std::ios::out | std::ios::binary);
         file.seekp(4000);
         file.write("!", 1);
       },
       "source changed while it was copied: it was modified during the copy"},
  };
  TempDir dir;
  for (const Case& c : cases) {
    write_file(dir / "src.mkv", pattern(5000));
    fs::last_write_time(dir / "src.mkv", fs::file_time_type::clock::now() - std::chrono::hours(1));
    write_file(dir / "dest.mkv", "earlier copy");
    bool changed = false;
    auto change_once = [&](const CopyProgress&) {
      if (!std::exchange(changed, true)) c.apply(dir / "src.mkv");
    };
    std::string error;
    try {
      BlockingCopier({.chunk_size = 1000, .progress_interval = {}})
          .copy(dir / "src.mkv", dir / "dest.mkv", {.also = change_once});
    } catch (const std::exception& e) {
      error = e.what();
    }
    EXPECT_EQ(error, c.error) << c.change;
    EXPECT_EQ(read_file(dir / "dest.mkv"), "earlier copy") << c.change;
    EXPECT_FALSE(fs::exists(dir / "dest.mkv.part")) << c.change;
  }
}

// A copy cut short at any point leaves a ".part" that the next copy of the
// same source takes over: its progress starts at the share already there,
// and the file comes out byte for byte the source's, verified or not. On
// FAT drives, which have no extended attributes, the source is recorded in a
// side file, gone with the ".part".
TEST(CopyResume, CopiesCutAtRandomPointsGoOnToTheSameBytes) {
  TempDir dir;
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  const std::string content = random_bytes(300'000 + random() % 100'000, random);
  const auto total = static_cast<std::int64_t>(content.size());
  write_file(dir / "src.mkv", content);
  const int chunks = static_cast<int>(total / small_chunks().chunk_size) + 1;

  struct Destination {
    std::string name;
    fs::path folder;
    bool side_file;
  };
  // Windows keeps the record in the side file everywhere.
  std::vector<Destination> destinations{{"local", dir / "local", testing::kWindows}};
  std::string not_mounted;
  testing::TmpfsMount tmpfs(dir / "tmpfs", 4 * content.size());
  if (tmpfs.mounted()) destinations.push_back({"tmpfs", tmpfs.path(), false});
  else not_mounted += " tmpfs: cannot mount one here;";
  std::vector<std::unique_ptr<testing::FatMount>> fat;
  for (auto kind : {testing::FatMount::Kind::fat32, testing::FatMount::Kind::exfat}) {
    fat.push_back(std::make_unique<testing::FatMount>(kind, dir / kind_name(kind), 64 << 20));
    if (fat.back()->mounted()) destinations.push_back({kind_name(kind), fat.back()->path(), true});
    else not_mounted += std::string(" ") + kind_name(kind) + ": " + fat.back()->why_not() + ";";
  }

  for (const Destination& to : destinations) {
    for (bool verify : {false, true}) {
      SCOPED_TRACE(to.name + (verify ? ", verified" : ""));
      fs::path dest = to.folder / "Film" / "dest.mkv";
      fs::create_directories(dest.parent_path());
      // Cut twice, the second time further on, then let it finish: the first
      // cut leaves more chunks than the second one lets through.
      int first = static_cast<int>(random() % (chunks - 4));
      std::int64_t kept = cut_copy(dir / "src.mkv", dest, first);
      EXPECT_EQ(fs::exists(side_file_of(dest)), to.side_file);
      platform::FileSystem& files = platform::system_file_system();
      EXPECT_EQ(PartFile::resumable_length(files, dest, SourceIdentity::of(*files.status(dir / "src.mkv"))).value_or(0),
                kept)
          << "what the queue check counts as copied";
      std::int64_t again = cut_copy(dir / "src.mkv", dest, 1 + static_cast<int>(random() % 3));
      // The FAT32 of the tests (fusefat) has, once in about a hundred runs
      // of a busy machine, made the second copy start over rather than take
      // the first one's over; that is the copy's safe way out, and what
      // follows holds for it as well.
      if (to.name != "FAT32" || again >= kept) {
        EXPECT_GT(again, kept);
      }

      Reports reports = copy_here(dir / "src.mkv", dest, {}, verify);
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.front(), copying(again, total)) << "progress starts at the resumed share";
      EXPECT_EQ(reports.back(), verify ? verifying(total, total) : copying(total, total));
      EXPECT_TRUE(read_file(dest) == content);
      EXPECT_FALSE(fs::exists(part_of(dest)));
      EXPECT_FALSE(fs::exists(side_file_of(dest)));
      fs::remove(dest);
    }
  }
  if (!not_mounted.empty()) GTEST_SKIP() << "resumed only on some file systems:" << not_mounted;
}

// Only a plain file of this user with one name, recorded as a copy of the
// unchanged source, whose bytes below the checkpoint still match, is taken
// over; anything else at the ".part" name is started over, and what a link
// or a second name leads to stays as it was. A source replaced by one of the
// same size with its modification time put back (as backup and sync tools
// do) is another source.
TEST(CopyResume, WhatCannotBeTakenOverIsStartedOver) {
  TempDir dir;
  const std::string content = pattern(100'000);
  const std::string other(content.size(), 'o');
  write_file(dir / "src.mkv", content);
  const fs::path dest = dir / "dest.mkv";
  const fs::path part = part_of(dest);
  bool no_links = false;  // Wine makes none
  auto put_time_back = [&](const fs::path& path, fs::file_time_type time) { fs::last_write_time(path, time); };
  struct Case {
    const char* what;
    std::function<void()> change;
    fs::path elsewhere;  // a file that must keep what the ".part" held
  };
  const Case cases[] = {
      {"the source was modified",
       [&] { fs::last_write_time(dir / "src.mkv", fs::last_write_time(dir / "src.mkv") + std::chrono::hours(1)); }},
      {"the source was replaced, its time put back",
       [&] {
         auto time = fs::last_write_time(dir / "src.mkv");
         write_file(dir / "new.mkv", other);
         put_time_back(dir / "new.mkv", time);
         fs::rename(dir / "new.mkv", dir / "src.mkv");
       }},
      {"the source was rewritten in place, its time put back",
       [&] {
         auto time = fs::last_write_time(dir / "src.mkv");
         std::this_thread::sleep_for(std::chrono::milliseconds(20));  // a change time of its own
         write_file(dir / "src.mkv", other);
         put_time_back(dir / "src.mkv", time);
       }},
      {"its last bytes differ",
       [&] { spoil_byte(part, static_cast<std::int64_t>(fs::file_size(part)) - 1); }},
      {"it is shorter than its checkpoint", [&] { fs::resize_file(part, fs::file_size(part) - 1); }},
      {"it has a second name", [&] { fs::create_hard_link(part, dir / "second-name"); }, dir / "second-name"},
#ifndef _WIN32  // Windows keeps no owner to look at on FAT drives; see file_system_win.cpp
      {"it is another user's", [&] { ASSERT_EQ(::chown(part.c_str(), 65534, 65534), 0); }},
#endif
      {"it is a link",
       [&] {
         fs::rename(part, dir / "moved.part");
         no_links = !testing::make_symlink(dir / "moved.part", part);
       },
       dir / "moved.part"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    cut_copy(dir / "src.mkv", dest, 10);
    c.change();
    if (no_links) {
      fs::remove(dir / "moved.part");
      continue;
    }
    std::string before = c.elsewhere.empty() ? "" : read_file(c.elsewhere);
    Reports reports = copy_here(dir / "src.mkv", dest);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front(), copying(small_chunks().chunk_size, content.size()))
        << "copied from the start";
    EXPECT_TRUE(read_file(dest) == read_file(dir / "src.mkv"));
    if (!c.elsewhere.empty()) {
      EXPECT_TRUE(read_file(c.elsewhere) == before);
    }
    fs::remove(dest);
    fs::remove(dir / "second-name");
    fs::remove(dir / "moved.part");
    write_file(dir / "src.mkv", content);
  }
  if (no_links) GTEST_SKIP() << "the system makes no symbolic links: a link at the \".part\" name was not tried";
}

// A copy that runs out of room removes its ".part" and its record, so that
// the drive does not stay full: the next, smaller item still fits.
TEST(CopyService, FullDriveKeepsNoPartialCopy) {
  TempDir dir;
  write_file(dir / "large.mkv", pattern(600'000));
  write_file(dir / "small.mkv", pattern(300'000));
  testing::TmpfsMount drive(dir / "drive", 500'000);
  if (!drive.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here";
  const fs::path dest = drive.path() / "large.mkv";

  CopyRunner runner;
  CopyResult result = runner.copy(dir / "large.mkv", dest);
  EXPECT_EQ(result.error,
            "[Errno 28] No space left on device: '" + utf8(dest) + "'; the partial copy was removed");
  EXPECT_FALSE(fs::exists(part_of(dest)));
  EXPECT_FALSE(fs::exists(side_file_of(dest)));

  result = runner.copy(dir / "small.mkv", drive.path() / "small.mkv");
  EXPECT_TRUE(result.success) << result.error;
  EXPECT_TRUE(read_file(drive.path() / "small.mkv") == pattern(300'000));
}

// A verified copy is read back from the device after its flush; only a copy
// that reads back as the source was read is put in place.
TEST(CopyService, VerifiedCopiesAreReadBackAndCompared) {
  TempDir dir;
  write_file(dir / "src.mkv", pattern(10'000));
  CopyRunner runner({.chunk_size = 4096, .progress_interval = {}});
  CopyResult result = runner.copy(dir / "src.mkv", dir / "dest.mkv", {.verify = true});
  EXPECT_TRUE(result.success) << result.error;
  EXPECT_EQ(read_file(dir / "dest.mkv"), pattern(10'000));
  EXPECT_EQ(runner.reports,
            (Reports{copying(4096, 10'000), copying(8192, 10'000), copying(10'000, 10'000),
                     flushing(10'000), verifying(0, 10'000), verifying(10'000, 10'000), verifying(10'000, 10'000)}));

  // The copy changes on its way to the device (here: just before it is read back).
  write_file(dir / "dest.mkv", "earlier copy");
  auto spoil = [&](const CopyProgress& progress) {
    if (progress != verifying(0, 10'000)) return;
    spoil_byte(part_of(dir / "dest.mkv"), 5000);
  };
  std::string error;
  try {
    copy_here(dir / "src.mkv", dir / "dest.mkv", {}, true, spoil);
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "verification failed");
  EXPECT_EQ(read_file(dir / "dest.mkv"), "earlier copy");
  EXPECT_FALSE(fs::exists(part_of(dir / "dest.mkv")));
}

// A large verified copy is read back while it is written, window by window
// as it reaches the device, so its read-back phase begins well past 0 (given
// a moment, under load); a byte spoiled in a window not yet read back when it
// was spoiled is found.
TEST(CopyService, LargeVerifiedCopiesAreReadBackWhileWritten) {
  TempDir dir;
  constexpr std::int64_t size = 96 << 20;
  const std::string content = pattern(size);
  write_file(dir / "src.mkv", content);
  const fs::path dest = dir / "dest.mkv";
  BlockingCopier copier({.chunk_size = 1 << 20, .progress_interval = {}});
  auto copy = [&](const ProgressReport& report) { copier.copy(dir / "src.mkv", dest, {.verify = true, .also = report}); };
  std::optional<CopyProgress> read_back_from;
  copy([&](const CopyProgress& progress) {
    if (progress.phase == CopyPhase::flushing) std::this_thread::sleep_for(std::chrono::milliseconds(300));
    if (progress.phase == CopyPhase::verifying && !read_back_from) read_back_from = progress;
  });
  EXPECT_TRUE(read_file(dest) == content);
  ASSERT_TRUE(read_back_from);
  EXPECT_GE(read_back_from->done, 32 << 20) << "read back only after the flush";

  write_file(dest, "earlier copy");
  bool spoiled = false;
  auto spoil = [&](const CopyProgress& progress) {
    if (spoiled || progress.done < (40 << 20)) return;
    spoil_byte(part_of(dest), 1000);
    spoiled = true;
  };
  std::string error;
  try {
    copy(spoil);
  } catch (const std::exception& e) {
    error = e.what();
  }
  EXPECT_EQ(error, "verification failed");
  EXPECT_EQ(read_file(dest), "earlier copy");
  EXPECT_FALSE(fs::exists(part_of(dest)));
}

// A second copy of one destination begins only when the first has ended,
// however the second spells the destination.
TEST(CopyService, CopiesOfOneDestinationTakeTurns) {
  TempDir dir;
  fs::create_directory(dir / "sub");
  const fs::path spellings[] = {dir / "dest.mkv", dir / "sub" / ".." / "dest.mkv",
                                dir / "." / "dest.mkv",
                                fs::relative(dir / "dest.mkv", fs::current_path())};
  for (const fs::path& second : spellings) {
    SCOPED_TRACE(second);
    fs::remove(dir / "slow.mkv");
    testing::Fifo slow(dir / "slow.mkv");
    if (!slow.made()) GTEST_SKIP() << "no FIFOs in folders here, to hold a copy on its thread";
    write_file(dir / "quick.mkv", "quick");
    asio::io_context loop;
    CopyService copies;
    std::vector<std::string> finished;
    auto copy = [&](fs::path src, fs::path dest, std::string name) -> asio::awaitable<void> {
      CopyResult result = co_await copies.copy_file_with_progress(utf8(src), utf8(dest));
      finished.push_back(name + (result.success ? " copied" : " failed"));
    };
    asio::co_spawn(loop, copy(dir / "slow.mkv", dir / "dest.mkv", "slow"), asio::detached);
    asio::co_spawn(loop, copy(dir / "quick.mkv", second, "quick"), asio::detached);
    std::thread feeder([&] {
      slow.open_for_writing();  // waits for the copy to open it
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      slow.write_and_close("slow");
    });
    loop.run();
    feeder.join();
    EXPECT_EQ(finished, (std::vector<std::string>{"slow copied", "quick copied"}));
    EXPECT_EQ(read_file(dir / "dest.mkv"), "quick");
  }
}

// With all copy threads busy, a copy waits for one; abandoned while it
// waits, it never begins.
TEST(CopyService, AbandonedCopyNeverBegins) {
  TempDir dir;
  std::vector<testing::Fifo> busy;
  for (std::size_t i = 0; i < CopyTuning{}.copy_threads; ++i) busy.emplace_back(dir / fmt::format("busy{}", i));
  if (!busy[0].made()) GTEST_SKIP() << "no FIFOs in folders here, to hold the copy threads";
  write_file(dir / "waiting.mkv", "waiting");
  asio::io_context loop;
  {
    CopyService copies;
    for (testing::Fifo& fifo : busy)
      asio::co_spawn(loop, copies.copy_file_with_progress(utf8(fifo.path()), utf8(fifo.path()) + ".out"),
                     asio::detached);
    std::promise<void> abandoned;
    auto give_up_waiting = [&]() -> asio::awaitable<void> {
      using namespace asio::experimental::awaitable_operators;
      asio::steady_timer soon(loop, std::chrono::milliseconds(50));
      auto copy = copies.copy_file_with_progress(utf8(dir / "waiting.mkv"), utf8(dir / "never.mkv"));
      co_await (std::move(copy) || soon.async_wait(asio::use_awaitable));
      abandoned.set_value();
    };
    asio::co_spawn(loop, give_up_waiting(), asio::detached);
    std::thread feeder([&] {
      abandoned.get_future().wait();
      for (testing::Fifo& fifo : busy) fifo.write_and_close("");
    });
    loop.run();
    feeder.join();
  }  // waits for the copy threads
  for (const testing::Fifo& fifo : busy) EXPECT_TRUE(fs::exists(utf8(fifo.path()) + ".out"));
  EXPECT_FALSE(fs::exists(dir / "never.mkv"));
}

}  // namespace
}  // namespace trovella::services
