#include "services/part_file.hpp"

#include <algorithm>
#include <utility>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

// Longest record text, with room to spare.
constexpr std::size_t kRecordRoom = 256;

bool is_own_plain_file(const platform::FileStatus& status) {
  return status.regular && status.own && status.links == 1;
}

// The file at `path` itself, when it is a plain file of this user with no
// other name; nothing otherwise, or when it cannot be opened.
std::unique_ptr<platform::File> open_own_file(platform::FileSystem& files, const fs::path& path,
                                              const fs::path& named) {
  try {
    std::unique_ptr<platform::File> file = files.open_entry(path, named);
    if (is_own_plain_file(file->status())) return file;
  } catch (const fs::filesystem_error&) {
  }
  return nullptr;
}

// The failure `error`, told of `dest`, the file the caller asked for.
[[noreturn]] void rethrow_for(const fs::filesystem_error& error, const fs::path& dest) {
  throw fs::filesystem_error(error.what(), dest, error.code());
}

}  // namespace

// What an earlier copy left that may be taken over.
struct PartFile::Earlier {
  std::unique_ptr<platform::File> file;
  PartRecord record;
  bool in_attribute = true;  // else in the side file
};

fs::path PartFile::part_path(const fs::path& dest) {
  fs::path part = dest;
  part += kPartSuffix;
  return part;
}

fs::path PartFile::record_path(const fs::path& dest) {
  fs::path side = part_path(dest);
  side += ".source";
  return side;
}

std::optional<PartFile::Earlier> PartFile::find_earlier(platform::FileSystem& files, const fs::path& dest,
                                                        const SourceIdentity& source) {
  try {
    Earlier earlier{.file = open_own_file(files, part_path(dest), dest)};
    if (!earlier.file) return std::nullopt;
    std::optional<std::string> text = earlier.file->read_record();
    if (!text) {
      earlier.in_attribute = false;
      std::unique_ptr<platform::File> side = open_own_file(files, record_path(dest), dest);
      if (!side) return std::nullopt;
      std::string room(kRecordRoom, '\0');
      room.resize(side->read_at(0, room));
      text = std::move(room);
    }
    std::optional<PartRecord> record = parse_part_record(*text);
    if (!record || record->source != source || record->checkpoint == 0 ||
        earlier.file->status().size < record->checkpoint)
      return std::nullopt;
    earlier.record = *record;
    return earlier;
  } catch (const fs::filesystem_error&) {
    // Whatever cannot be read is not taken over.
    return std::nullopt;
  }
}

std::optional<std::int64_t> PartFile::resumable_length(platform::FileSystem& files, const fs::path& dest,
                                                       const SourceIdentity& source) {
  std::optional<Earlier> earlier = find_earlier(files, dest, source);
  if (!earlier) return std::nullopt;
  return earlier->record.checkpoint;
}

PartFile::PartFile(const CopyEnvironment& environment, fs::path dest, std::optional<SourceIdentity> source)
    : environment_(environment),
      dest_(std::move(dest)),
      part_(part_path(dest_)),
      side_(record_path(dest_)),
      source_(std::move(source)),
      coming_(environment.flushes, dest_.parent_path()) {
  std::optional<Earlier> earlier = source_ ? find_earlier(environment_.files, dest_, *source_) : std::nullopt;
  if (!earlier) {
    create();
    return;
  }
  file_ = std::move(earlier->file);
  in_attribute_ = earlier->in_attribute;
  recorded_ = true;
  // What is below the checkpoint was flushed by the copy that left it.
  written_ = pushed_ = settled_ = checkpoint_ = earlier->record.checkpoint;
}

PartFile::~PartFile() {
  if (gone_ || (recorded_ && !discarded_)) return;
  file_.reset();
  try {
    remove_entries();
  } catch (const fs::filesystem_error&) {
    // Left for the next copy of this destination, which removes it.
  }
}

void PartFile::remove_entries() {
  environment_.files.remove(part_);
  environment_.files.remove(side_);
}

void PartFile::create() {
  file_.reset();
  written_ = pushed_ = settled_ = checkpoint_ = 0;
  flushed_ = recorded_ = in_attribute_ = false;
  // Whatever stands at the two names is removed first, and the new file is
  // created exclusively without following links, so that a link planted
  // there (again) makes the creation fail rather than write through it.
  for (int attempt = 0;; ++attempt) {
    try {
      remove_entries();
      file_ = environment_.files.create_new(part_, dest_);
      break;
    } catch (const fs::filesystem_error& error) {
      if (attempt == 2) rethrow_for(error, dest_);
    }
  }
  tell_listener();
  if (!source_) return;
  // A record that cannot be written leaves the file without one: it is then
  // not taken over later, only started over.
  try {
    write_record(0);
    recorded_ = true;
  } catch (const fs::filesystem_error&) {
  }
}

void PartFile::write_record(std::int64_t checkpoint) {
  const std::string text = part_record_text({.source = *source_, .checkpoint = checkpoint});
  // The first record goes into the attribute where the file system keeps
  // them, and later ones where the first went.
  if (!recorded_) in_attribute_ = file_->write_record(text);
  else if (in_attribute_) file_->write_record(text);
  if (in_attribute_) return;
  // Over the record before, of the same length, through a handle of its
  // own each time: FAT32 through FUSE loses a second write of the same bytes
  // through one handle, and refuses to cut a file short.
  std::unique_ptr<platform::File> side =
      recorded_ ? environment_.files.open_entry(side_, dest_) : environment_.files.create_new(side_, dest_);
  side->write_at(0, text);
  side->close();
}

std::size_t PartFile::read_at(std::int64_t offset, std::span<char> into) { return file_->read_at(offset, into); }

void PartFile::cut_to_size() {
  if (file_->status().size > written_) file_->resize(written_);
}

void PartFile::start_over() { create(); }

std::int64_t PartFile::append_from(platform::File& source, std::int64_t limit, const BytesSeen& seen) {
  const CopyTuning& tuning = environment_.tuning;
  const std::int64_t start = written_;
  while (written_ - start < limit) {
    // Piece by piece, pushed on to the device while the next ones are read.
    const auto wanted = static_cast<std::size_t>(
        std::min<std::int64_t>(limit - (written_ - start), static_cast<std::int64_t>(tuning.piece_size)));
    std::optional<std::size_t> moved = seen ? std::nullopt : file_->copy_from(source, written_, wanted);
    std::size_t n = moved.value_or(0);
    if (!moved) {
      if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(tuning.piece_size);
      n = source.read_next({buffer_.get(), wanted});
      std::string_view piece(buffer_.get(), n);
      if (seen && n > 0) seen(piece);
      file_->write_at(written_, piece);
    }
    if (n == 0) break;
    written_ += static_cast<std::int64_t>(n);
    pace();
    // A short read ends the call: a pipe gives what has come so far, and
    // that is reported before the copy waits for more.
    if (!moved && n < wanted) break;
  }
  return written_ - start;
}

void PartFile::pace() {
  const CopyTuning& tuning = environment_.tuning;
  if (written_ - pushed_ >= tuning.push_piece) {
    file_->push(pushed_, written_);
    pushed_ = written_;
  }
  const std::int64_t due = written_ - tuning.write_behind;
  if (due > settled_) {
    settled_ = std::max(settled_, std::min(written_, file_->settle(settled_, due)));
    tell_listener();
  }
  if (source_ && recorded_ && written_ - checkpoint_ >= tuning.checkpoint_bytes &&
      std::chrono::steady_clock::now() - checkpoint_time_ >= tuning.checkpoint_interval)
    checkpoint();
}

void PartFile::checkpoint() {
  file_->flush();
  settled_ = pushed_ = written_;
  write_record(written_);
  checkpoint_ = written_;
  checkpoint_time_ = std::chrono::steady_clock::now();
  tell_listener();
}

void PartFile::flush() {
  // The bytes reach the device before the file waits for its round, so that
  // the flushes of a round carry little more than the file system's records
  // and end together.
  if (settled_ < written_) file_->settle(settled_, written_);
  coming_.flush(*file_);
  settled_ = pushed_ = written_;
  flushed_ = true;
  tell_listener();
}

void PartFile::watch(OnDevice listener) {
  listener_ = std::move(listener);
  tell_listener();
}

void PartFile::tell_listener() {
  if (listener_) listener_(flushed_ ? written_ : settled_, flushed_);
}

void PartFile::refetch(std::int64_t begin, std::int64_t end) { file_->refetch(begin, end); }

std::size_t PartFile::read_from_device(std::int64_t offset, std::span<char> into) {
  return file_->read_from_device(offset, into);
}

void PartFile::put_in_place() {
  if (in_attribute_) file_->remove_record();
  file_->close();
  file_.reset();
  environment_.files.rename(part_, dest_);
  gone_ = true;
  try {
    environment_.files.remove(side_);
  } catch (const fs::filesystem_error&) {
    // A record without its ".part" is removed with the next one.
  }
  coming_.renamed();
  coming_.flush_folder();
}

void PartFile::keep() {
  if (!source_ || !recorded_ || !file_ || gone_ || discarded_) return;
  try {
    checkpoint();
  } catch (const fs::filesystem_error&) {
    // The last checkpoint stands.
  }
}

bool PartFile::remove() {
  file_.reset();
  try {
    remove_entries();
  } catch (const fs::filesystem_error&) {
    return false;
  }
  gone_ = true;
  return true;
}

}  // namespace trovella::services
