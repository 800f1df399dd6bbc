// A file system in memory, behind the seam the copy engine is built on, for
// tests that no real file system could give: any call fails on demand, a
// drive pulled out (or the power cut) drops or scrambles whatever was not
// flushed, and flushes, renames and reads are counted.
//
// Files have bytes as the system sees them and bytes as the device holds
// them since their last flush; a folder's names are the device's once the
// folder is flushed. A device flush takes `device_flush_time`, and the
// flushes asked for while one is under way share the next one, as a disk's
// cache flushes do. There are no links, pipes or owners. Safe for use from
// any thread.
#ifndef TROVELLA_TESTING_MEMORY_FILE_SYSTEM_HPP
#define TROVELLA_TESTING_MEMORY_FILE_SYSTEM_HPP

#include "platform/file_system.hpp"

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace trovella::testing {

class MemoryFileSystem final : public platform::FileSystem {
 public:
  // The calls that can be made to fail.
  enum class Call {
    open,  // any of the three that open a file
    status,
    remove,
    rename,
    flush_folder,
    create_folders,
    file_names,
    read,  // of a file's bytes, from the system or from the device
    write,
    resize,
    flush,
    write_record,
    close,
  };

  struct Fault {
    Call call;
    // The calls on paths (a file's: the path it was opened at) below this
    // one; every path when empty.
    std::filesystem::path below;
    int skip = 0;    // such calls passed over before the first that fails
    int times = 1;   // how many fail then; -1: all
    std::error_code error = std::make_error_code(std::errc::io_error);
  };

  struct Counts {
    int file_flushes = 0;
    int folder_flushes = 0;
    int device_flushes = 0;
    int renames = 0;
    int reads = 0;
    std::int64_t bytes_read = 0;
  };

  MemoryFileSystem();
  ~MemoryFileSystem() override;

  // --- What a test sets ---
  // Whether files keep a record of their own (extended attributes); FAT32
  // and exFAT keep none.
  void keep_records(bool keep);
  // Bytes the files made below `drive` may hold together at most; writes
  // beyond fail with "No space left on device".
  void set_capacity(const std::filesystem::path& drive, std::int64_t bytes);
  void set_device_flush_time(std::chrono::microseconds time);
  void fail(Fault fault);
  void clear_faults();

  // Pulls out the drive holding everything below `drive`: what was not
  // flushed there is dropped, kept or scrambled, as `random` decides (file
  // by file, piece by piece: old bytes, new bytes or garbage; sizes old, new,
  // in between or beyond), names not made durable by a folder flush come and
  // go, and until plug_in() every call there fails with an I/O error. Files
  // opened there before stay unusable.
  void pull_out(const std::filesystem::path& drive, std::mt19937& random);
  void plug_in();

  Counts counts() const;
  void reset_counts();

  // --- Files as a test writes and reads them ---
  // A new file with `bytes`, durable, its folders made; replaces what was
  // there with another file (another identity).
  void write_file(const std::filesystem::path& path, std::string_view bytes);
  std::optional<std::string> read_file(const std::filesystem::path& path) const;
  bool exists(const std::filesystem::path& path) const;
  // The names of the files in `folder`, sorted.
  std::vector<std::string> names_in(const std::filesystem::path& folder) const;
  // Sets the modification time, as a tool that puts it back does: the
  // change time moves on.
  void set_modified(const std::filesystem::path& path, std::int64_t modified_ns);
  // Rewrites `bytes` at `offset` of the file in place, its times untouched
  // (bytes spoiled by the device, not written by anyone).
  void spoil(const std::filesystem::path& path, std::int64_t offset, std::string_view bytes);

  // --- The seam ---
  std::unique_ptr<platform::File> open_source(const std::filesystem::path& path) override;
  std::unique_ptr<platform::File> open_entry(const std::filesystem::path& path,
                                             const std::filesystem::path& named) override;
  std::unique_ptr<platform::File> create_new(const std::filesystem::path& path,
                                             const std::filesystem::path& named) override;
  std::optional<platform::FileStatus> status(const std::filesystem::path& path) override;
  void remove(const std::filesystem::path& path) override;
  void rename(const std::filesystem::path& from, const std::filesystem::path& to) override;
  void flush_folder(const std::filesystem::path& folder) override;
  void create_folders(const std::filesystem::path& folder) override;
  std::vector<std::string> file_names(const std::filesystem::path& folder) override;

 private:
  struct Node;
  class OpenFile;
  using Lock = std::unique_lock<std::mutex>;

  static std::string key(const std::filesystem::path& path);
  // Throws the fault set for `call` on `path`, or the I/O error of a drive
  // pulled out.
  void check(Call call, const std::string& path, const std::filesystem::path& named, Lock& lock);
  std::unique_ptr<platform::File> open(const std::filesystem::path& path, const std::filesystem::path& named,
                                       bool create);
  platform::FileStatus status_of(const Node& node) const;
  // The names of the files directly in `folder` (a key), sorted.
  std::vector<std::string> names_below(const std::string& folder) const;
  // Bytes that a node may still grow by.
  std::int64_t room_for(const Node& node) const;
  // Waits for a flush of the device that begins after the call.
  void flush_device(Lock& lock);
  std::int64_t tick() { return ++clock_; }

  mutable std::mutex mutex_;
  std::condition_variable device_idle_;
  std::map<std::string, std::shared_ptr<Node>> names_;
  std::map<std::string, std::shared_ptr<Node>> durable_names_;
  std::set<std::string> folders_;
  std::vector<std::weak_ptr<Node>> nodes_;
  std::vector<Fault> faults_;
  std::optional<std::string> pulled_;        // the drive out, if one is
  std::vector<std::string> pulled_drives_;   // every drive pulled out so far
  std::string capacity_drive_;
  std::int64_t capacity_ = INT64_MAX;
  bool records_ = true;
  std::chrono::microseconds device_flush_time_{0};
  bool device_flushing_ = false;
  std::uint64_t device_flushes_begun_ = 0;
  std::uint64_t next_file_id_ = 1;
  std::int64_t clock_ = 1'000'000'000;
  Counts counts_;
};

}  // namespace trovella::testing

#endif
