// The copy of a source under way beside its destination `dest`, as `dest` +
// ".part", with a record of its source and its checkpoint (the length known
// to be on the device): in an extended attribute of the ".part" or, on file
// systems that keep none (FAT32, exFAT, Windows), in a small file `dest` +
// ".part.source". Every rule of a partial file lives here, the same on every
// system; the file system below is reached through platform::FileSystem.
//
// Opening takes over what an earlier copy left at the ".part" name when it
// is a plain file of this user with no other name, reached without following
// a link, recorded whole, in the record's present form, as a copy of a
// source of the same size, modification and change times and identity, and
// holds at least its checkpoint. Only the bytes below the checkpoint are
// trusted: whatever a cut (a pulled drive, a power cut, a killed process)
// left above it is written again. Anything else at the ".part" name is
// removed (the entry itself: a link is never followed) and the file is
// created anew, exclusively.
//
// `put_in_place()` renames it to `dest`, replacing whatever entry stood
// there (a link included) without writing through it. Otherwise the file
// stays for a later copy to go on from (a stopped or failed copy, a killed
// process), unless it was discarded, removed or has no record, in which
// case it goes with the object. So `dest` never holds a partial file.
//
// Used from one thread, but for `refetch()` and `read_from_device()`, which
// a second thread may call while the file grows.
#ifndef TROVELLA_SERVICES_PART_FILE_HPP
#define TROVELLA_SERVICES_PART_FILE_HPP

#include "platform/file_system.hpp"
#include "services/copy_environment.hpp"
#include "services/folder_flushes.hpp"
#include "services/part_record.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>

namespace trovella::services {

// What a partial copy's name adds to its destination's.
inline constexpr std::string_view kPartSuffix = ".part";

// Called with each piece of a file's bytes as they pass.
using BytesSeen = std::function<void(std::string_view)>;
// Told, on the writing thread, how far the file is on the device, and
// whether that is all of it (the file is flushed).
using OnDevice = std::function<void(std::int64_t length, bool all)>;

class PartFile {
 public:
  // Without a `source` (a pipe) nothing is recorded and the file is always
  // new. Throws std::filesystem::filesystem_error naming `dest`.
  PartFile(const CopyEnvironment& environment, std::filesystem::path dest,
           std::optional<SourceIdentity> source);
  PartFile(const PartFile&) = delete;
  PartFile& operator=(const PartFile&) = delete;
  ~PartFile();

  static std::filesystem::path part_path(const std::filesystem::path& dest);
  static std::filesystem::path record_path(const std::filesystem::path& dest);

  // The checkpoint of the partial copy of `source` that a PartFile for
  // `dest` would take over (its bytes unread); nothing when there is none.
  static std::optional<std::int64_t> resumable_length(platform::FileSystem& files,
                                                      const std::filesystem::path& dest,
                                                      const SourceIdentity& source);

  // The bytes in the file: those taken over, then those appended.
  std::int64_t size() const { return written_; }
  std::size_t read_at(std::int64_t offset, std::span<char> into);
  // Drops whatever an earlier copy left above what was taken over, if
  // anything.
  void cut_to_size();
  // Removes the file and its record and creates it anew, empty.
  void start_over();

  // Appends the next `limit` bytes of `source` from its position, fewer at
  // its end or when a read gives fewer (as a pipe does), and returns how
  // many; 0 once the source is at its end. With `seen`, the bytes pass
  // through it on their way. Only a bounded amount of what was appended is
  // not yet on the device when it returns, and now and then a checkpoint
  // is recorded.
  std::int64_t append_from(platform::File& source, std::int64_t limit, const BytesSeen& seen = {});
  // Flushes the file to the device. It may wait a moment for other files
  // being written into the same folder, to flush together with them.
  void flush();
  // Tells `listener` now, and whenever it changes, how far the file is on
  // the device.
  void watch(OnDevice listener);
  void refetch(std::int64_t begin, std::int64_t end);
  std::size_t read_from_device(std::int64_t offset, std::span<char> into);

  // Puts the flushed file in place under `dest`, durably. Throws when the
  // folder's flush fails after the rename: the file is in place, but may
  // not stay there.
  void put_in_place();
  // After a stop or a failure: records as checkpoint all that is written,
  // once flushed; best effort.
  void keep();
  // Removes the file and its record now; false when that failed.
  bool remove();
  // Removes the file when the object goes, even with a record.
  void discard() { discarded_ = true; }

 private:
  struct Earlier;
  static std::optional<Earlier> find_earlier(platform::FileSystem& files, const std::filesystem::path& dest,
                                             const SourceIdentity& source);
  void create();
  void write_record(std::int64_t checkpoint);
  // Pushes what was written on to the device, keeping at most `write_behind`
  // bytes not yet there, and takes a checkpoint when one is due.
  void pace();
  void checkpoint();
  void tell_listener();
  void remove_entries();

  const CopyEnvironment& environment_;
  std::filesystem::path dest_;
  std::filesystem::path part_;
  std::filesystem::path side_;
  std::optional<SourceIdentity> source_;
  // Announced to the flushes of its folder from the start, so that the files
  // written there before it may wait for it and flush together with it.
  FolderFlushes::ComingFile coming_;
  std::unique_ptr<platform::File> file_;
  std::unique_ptr<char[]> buffer_;
  std::int64_t written_ = 0;
  std::int64_t pushed_ = 0;       // everything before it is on its way to the device
  std::int64_t settled_ = 0;      // everything before it is on the device
  std::int64_t checkpoint_ = 0;   // recorded as on the device, flushed
  std::chrono::steady_clock::time_point checkpoint_time_ = std::chrono::steady_clock::now();
  bool flushed_ = false;
  bool recorded_ = false;  // its record is written, in the attribute or the side file
  bool in_attribute_ = false;  // its record: in the attribute, else in the side file
  bool discarded_ = false;
  bool gone_ = false;  // put in place or removed
  OnDevice listener_;
};

}  // namespace trovella::services

#endif
