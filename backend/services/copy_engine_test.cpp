// The copy engine over a file system in memory: what no real file system
// gives a test at will (a drive pulled out at any point, a write refused,
// a record gone stale).
#include "services/file_copy.hpp"

#include "services/part_file.hpp"
#include "testing/blocking_copy.hpp"
#include "testing/memory_file_system.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace trovella::services {

void PrintTo(const CopyProgress& progress, std::ostream* out);

namespace {

namespace fs = std::filesystem;
using testing::BlockingCopier;
using testing::MemoryFileSystem;
using testing::Reports;
using Call = MemoryFileSystem::Call;

const fs::path kSource = "/nas/Film.mkv";
const fs::path kFolder = "/drive/Film";
const fs::path kDest = kFolder / "Film.mkv";

// Small steps, so that a small file passes through every stage of a large
// one: pushed, settled, checkpointed, read back window by window.
CopyTuning small_steps() {
  return {.chunk_size = 8192,
          .progress_interval = {},
          .piece_size = 4096,
          .write_behind = 16384,
          .push_piece = 8192,
          .read_back_window = 16384,
          .checkpoint_bytes = 24576,
          .checkpoint_interval = {},
          .resume_check = 4096};
}

std::string random_bytes(std::size_t size, std::mt19937& random) {
  std::string bytes(size, '\0');
  for (char& byte : bytes) byte = static_cast<char>(random());
  return bytes;
}

// The partial copy, and its record when it keeps one beside it.
fs::path part_of(const fs::path& dest) { return PartFile::part_path(dest); }

struct Drive {
  explicit Drive(bool records) { files.keep_records(records); }
  MemoryFileSystem files;
};

// Whatever a pull-out leaves, at whatever point of a copy, the final name
// holds the source's bytes or nothing, and the next copy ends with the
// source's bytes under it, going on from the last checkpoint when the
// partial copy survived. Verified or not, records in the file or beside it.
TEST(CopyOverMemory, APullOutAtAnyPointNeverLeavesACorruptFile) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE(::testing::Message() << "seed " << seed);
  std::mt19937 random(seed);
  const std::string content = random_bytes(100'000 + random() % 20'000, random);
  int resumed = 0;
  int cuts = 0;
  for (bool records : {true, false}) {
    for (bool verify : {false, true}) {
      // How many reports a whole copy makes: every one of them is a point to
      // pull the drive out at, the last one after the file is in place.
      Drive probe(records);
      probe.files.write_file(kSource, content);
      const auto reports = BlockingCopier(small_steps(), probe.files).copy(kSource, kDest, {.verify = verify}).size();
      for (std::size_t at = 0; at < reports; ++at) {
        SCOPED_TRACE(::testing::Message() << (records ? "records in the file" : "records beside it")
                                          << (verify ? ", verified" : "") << ", pulled out at report " << at);
        Drive drive(records);
        drive.files.write_file(kSource, content);
        BlockingCopier copier(small_steps(), drive.files);
        std::size_t seen = 0;
        auto pull_out = [&](const CopyProgress&) {
          if (seen++ == at) drive.files.pull_out("/drive", random);
        };
        try {
          copier.copy(kSource, kDest, {.verify = verify, .also = pull_out});
        } catch (const std::exception&) {
          // A drive pulled out fails the copy, unless it was done.
        }
        drive.files.plug_in();
        ++cuts;
        if (std::optional<std::string> left = drive.files.read_file(kDest)) {
          ASSERT_TRUE(*left == content) << "a file under the final name that is not the source's";
        }

        Reports again = copier.copy(kSource, kDest, {.verify = verify});
        ASSERT_FALSE(again.empty());
        if (again.front().done > small_steps().chunk_size) ++resumed;
        EXPECT_TRUE(drive.files.read_file(kDest) == content);
        EXPECT_EQ(drive.files.names_in(kFolder), std::vector<std::string>{"Film.mkv"});
      }
    }
  }
  EXPECT_GT(resumed, 0) << "the partial copies left are taken over, of " << cuts;
}

// A partial copy whose source or record is in any doubt is started over,
// from nothing; one that is not, is taken over at its checkpoint.
TEST(CopyOverMemory, APartialCopyInDoubtIsStartedOver) {
  const std::string content(60'000, 'c');
  const std::string other(content.size(), 'o');
  struct Case {
    const char* what;
    std::function<void(MemoryFileSystem&)> change;
    bool resumed = false;
  };
  auto rewrite_record = [](MemoryFileSystem& files, const std::function<std::string(std::string)>& change) {
    std::unique_ptr<platform::File> part = files.open_entry(part_of(kDest), kDest);
    if (std::optional<std::string> record = part->read_record()) {
      part->write_record(change(*record));
      return;
    }
    files.write_file(PartFile::record_path(kDest), change(*files.read_file(PartFile::record_path(kDest))));
  };
  const Case cases[] = {
      {"nothing changed", [](MemoryFileSystem&) {}, true},
      {"the source replaced by one of the same size, its time put back",
       [&](MemoryFileSystem& files) {
         const std::int64_t modified = files.status(kSource)->modified_ns;
         files.write_file(kSource, other);
         files.set_modified(kSource, modified);
       }},
      {"the source rewritten in place, its time put back",
       [&](MemoryFileSystem& files) {
         const std::int64_t modified = files.status(kSource)->modified_ns;
         files.open_entry(kSource, kSource)->write_at(0, other);
         files.set_modified(kSource, modified);
       }},
      {"a record of the form before checkpoints",
       [&](MemoryFileSystem& files) {
         rewrite_record(files, [&](std::string) { return "trovella-part 1 60000 " + std::to_string(files.status(kSource)->modified_ns); });
       }},
      {"a record spoiled", [&](MemoryFileSystem& files) { rewrite_record(files, [](std::string text) { return text.replace(20, 1, "9"); }); }},
      {"the partial copy shorter than its checkpoint",
       [](MemoryFileSystem& files) { files.open_entry(part_of(kDest), kDest)->resize(20'000); }},
      {"its bytes below the checkpoint differ from the source's",
       [](MemoryFileSystem& files) { files.spoil(part_of(kDest), files.status(part_of(kDest))->size - 1, "?"); }},
  };
  for (bool records : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (records ? "" : ", record beside it"));
      Drive drive(records);
      drive.files.write_file(kSource, content);
      BlockingCopier copier(small_steps(), drive.files);
      EXPECT_THROW(copier.copy(kSource, kDest, {.stop_after = 5}), CopyStopped);
      const std::int64_t kept = drive.files.status(part_of(kDest))->size;
      c.change(drive.files);

      drive.files.reset_counts();
      Reports reports = copier.copy(kSource, kDest);
      ASSERT_FALSE(reports.empty());
      EXPECT_EQ(reports.front().done, c.resumed ? kept : small_steps().chunk_size);
      if (c.resumed) {
        EXPECT_LE(drive.files.counts().bytes_read,
                  static_cast<std::int64_t>(content.size() + part_record_text({}).size()) - kept +
                      2 * small_steps().resume_check)
            << "a take-over reads its record, the last piece below its checkpoint of both, and the rest of the source";
      }
      EXPECT_TRUE(drive.files.read_file(kDest) == drive.files.read_file(kSource));
      EXPECT_EQ(drive.files.names_in(kFolder), std::vector<std::string>{"Film.mkv"});
    }
  }
}

// A take-over that fails in any way (a refused write, a failed read, a cut
// refused) starts the copy over once, from nothing, cleanly; a failure that
// stays fails the copy then.
TEST(CopyOverMemory, ATakeOverThatFailsStartsOverOnce) {
  const std::string content(60'000, 't');
  struct Case {
    const char* what;
    MemoryFileSystem::Fault fault;
    std::function<void(MemoryFileSystem&)> before = {};
    bool copied = true;
  };
  const Case cases[] = {
      {"its first write refused",
       {.call = Call::write, .below = part_of(kDest), .error = std::make_error_code(std::errc::operation_not_permitted)}},
      {"the partial copy's read fails", {.call = Call::read, .below = part_of(kDest)}},
      {"the source's read fails", {.call = Call::read, .below = kSource}},
      {"the cut of what lies above its checkpoint refused",
       {.call = Call::resize, .below = part_of(kDest)},
       [](MemoryFileSystem& files) {
         std::unique_ptr<platform::File> part = files.open_entry(part_of(kDest), kDest);
         part->write_at(part->status().size, "garbage a cut left");
       }},
      {"every write refused",
       {.call = Call::write, .below = "/drive", .times = -1, .error = std::make_error_code(std::errc::operation_not_permitted)},
       {},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Drive drive(true);
    drive.files.write_file(kSource, content);
    BlockingCopier copier(small_steps(), drive.files);
    EXPECT_THROW(copier.copy(kSource, kDest, {.stop_after = 5}), CopyStopped);
    if (c.before) c.before(drive.files);
    drive.files.fail(c.fault);
    Reports reports;
    try {
      reports = copier.copy(kSource, kDest);
    } catch (const fs::filesystem_error& error) {
      EXPECT_FALSE(c.copied) << error.what();
      EXPECT_EQ(error.code(), std::errc::operation_not_permitted);
      continue;
    }
    EXPECT_TRUE(c.copied);
    EXPECT_TRUE(drive.files.read_file(kDest) == content);
    EXPECT_EQ(drive.files.names_in(kFolder), std::vector<std::string>{"Film.mkv"});
    // From nothing: a report at the first chunk, whatever came before.
    EXPECT_NE(std::find(reports.begin(), reports.end(), CopyProgress{CopyPhase::copying, small_steps().chunk_size,
                                                                     static_cast<std::int64_t>(content.size())}),
              reports.end());
  }
}

}  // namespace
}  // namespace trovella::services
