/*
 * Keeps a file tree in maps behind one mutex, each name leading to a shared Node with the bytes as
 * written and the bytes as last flushed. Calls by path and calls on open files take the lock, and
 * those that can be made to fail pass check() before they touch a file. Flushing a file copies its
 * bytes to the durable side, flushing a folder does the same for its names, and pull_out() mixes
 * both sides into what the drive kept. An open file holds its Node directly, so renaming or
 * removing the name does not disturb it.
 */
#include "testing/memory_file_system.hpp"

#include <algorithm>
#include <cstring>
#include <thread>

namespace trovella::testing {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void fail_with(std::errc error, const fs::path& named) {
  throw fs::filesystem_error("memory file system", named, std::make_error_code(error));
}

// A path counts as below itself. "/a/b" is below "/a" but "/ab" is not, since a slash must follow
// the prefix; the root "/" already ends with one.
bool is_below(const std::string& path, const std::string& folder) {
  return path.starts_with(folder) &&
         (path.size() == folder.size() || folder.ends_with('/') || path[folder.size()] == '/');
}

std::string parent_of(const std::string& path) { return fs::path(path).parent_path().generic_string(); }

// What the device holds of a file that was written since its last flush,
// `durable`, and is `now`, once the drive is pulled out: bytes that did not
// change stay, the others come back old, new or as garbage, block by block,
// under a size that is the old one, the new one, one in between or one
// beyond.
std::string damaged(const std::string& now, const std::string& durable, std::mt19937& random) {
  const std::size_t low = std::min(now.size(), durable.size());
  const std::size_t high = std::max(now.size(), durable.size());
  std::size_t size = 0;
  // With 100 durable bytes and 300 now, the size becomes 100, 300, something from 100 to 300, or
  // something from 300 to 8491.
  switch (random() % 4) {
    case 0: size = durable.size(); break;
    case 1: size = now.size(); break;
    case 2: size = low + random() % (high - low + 1); break;
    default: size = high + random() % 8192; break;
  }
  constexpr std::size_t kBlock = 4096;
  std::string result(size, '\0');
  for (std::size_t block = 0; block < size; block += kBlock) {
    // One draw serves a whole block: 0 takes the old bytes, 1 the new ones, 2 garbage. Where the
    // chosen side is too short to have a byte, garbage fills in as well.
    const auto choice = random() % 3;
    for (std::size_t i = block; i < std::min(size, block + kBlock); ++i) {
      const bool has_old = i < durable.size();
      const bool has_new = i < now.size();
      if (has_old && has_new && durable[i] == now[i]) result[i] = now[i];
      else if (choice == 0 && has_old) result[i] = durable[i];
      else if (choice == 1 && has_new) result[i] = now[i];
      else result[i] = static_cast<char>(random());
    }
  }
  return result;
}

}  // namespace

// A file apart from its names. The two name maps and the open files share ownership; nodes_ holds
// weak pointers, so a Node goes when the last name and the last open file let go of it.
struct MemoryFileSystem::Node {
  std::uint64_t id = 0;
  std::string made_at;  // the path it was made at, which tells its drive
  std::string bytes;    // as the system sees them
  std::string durable;  // as the device holds them
  std::optional<std::string> record;
  std::optional<std::string> durable_record;
  std::int64_t modified_ns = 0;
  std::int64_t changed_ns = 0;
  int handles = 0;  // files open on it
};

class MemoryFileSystem::OpenFile final : public platform::File {
 public:
  // Must run with the mutex held, as open() does, because it changes the handle count and reads
  // the list of pulled drives. The destructor takes the lock itself.
  OpenFile(MemoryFileSystem& files, std::shared_ptr<Node> node, std::string path, fs::path named)
      : files_(files), node_(std::move(node)), path_(std::move(path)), named_(std::move(named)),
        pulls_(files.pulled_drives_.size()) {
    ++node_->handles;
  }
  ~OpenFile() override {
    std::lock_guard lock(files_.mutex_);
    --node_->handles;
  }

  platform::FileStatus status() const override {
    Lock lock = usable();
    return files_.status_of(*node_);
  }

  std::size_t read_at(std::int64_t offset, std::span<char> into) override {
    Lock lock = usable(Call::read);
    const std::string& bytes = node_->bytes;
    // An offset past the end is brought back to the end, so reading at 10 in a file of 8 bytes
    // gives 0 bytes and no error.
    const auto at = static_cast<std::size_t>(std::min<std::int64_t>(offset, static_cast<std::int64_t>(bytes.size())));
    const std::size_t n = std::min(into.size(), bytes.size() - at);
    std::memcpy(into.data(), bytes.data() + at, n);
    ++files_.counts_.reads;
    files_.counts_.bytes_read += static_cast<std::int64_t>(n);
    return n;
  }

  std::size_t read_next(std::span<char> into) override {
    std::size_t n = read_at(position_, into);
    position_ += static_cast<std::int64_t>(n);
    return n;
  }

  void seek(std::int64_t offset) override { position_ = offset; }

  // Say the file has 100 bytes, the drive has room for 50 more, and 60 bytes go to offset 120. The
  // end would be 180, a growth of 80, so length becomes 100 + 50 - 120 = 30: the file grows to
  // 150, with zeros from 100 to 119, and then the call throws. Overwriting in place needs no
  // growth and still works on a drive that is exactly full.
  void write_at(std::int64_t offset, std::string_view bytes) override {
    Lock lock = usable(Call::write);
    std::string& content = node_->bytes;
    const auto end = static_cast<std::size_t>(offset) + bytes.size();
    const std::int64_t room = files_.room_for(*node_);
    const std::size_t growth = end > content.size() ? end - content.size() : 0;
    const bool fits = static_cast<std::int64_t>(growth) <= room;
    // What fits is written, as a drive that fills up does.
    const std::size_t length = fits ? bytes.size()
                                    : static_cast<std::size_t>(std::max<std::int64_t>(
                                          0, static_cast<std::int64_t>(content.size()) + room - offset));
    if (offset + static_cast<std::int64_t>(length) > static_cast<std::int64_t>(content.size()))
      content.resize(static_cast<std::size_t>(offset) + length, '\0');
    content.replace(static_cast<std::size_t>(offset), length, bytes.substr(0, length));
    node_->modified_ns = node_->changed_ns = files_.tick();
    if (!fits) fail_with(std::errc::no_space_on_device, named_);
  }

  // Goes through read_next() and write_at(), which each take the lock, so it must not hold the
  // lock itself: the mutex is not recursive. Faults set for reads and writes therefore apply here
  // too. The source's position moves on by what was read, even if the write then throws. The end
  // of the source and a source from another file system both give nullopt.
  std::optional<std::size_t> copy_from(File& source, std::int64_t offset, std::size_t length) override {
    auto* from = dynamic_cast<OpenFile*>(&source);
    if (!from || &from->files_ != &files_) return std::nullopt;
    std::string piece(length, '\0');
    piece.resize(from->read_next(piece));
    if (piece.empty()) return std::nullopt;
    write_at(offset, piece);
    return piece.size();
  }

  void resize(std::int64_t size) override {
    Lock lock = usable(Call::resize);
    std::string& content = node_->bytes;
    if (size > static_cast<std::int64_t>(content.size()) &&
        size - static_cast<std::int64_t>(content.size()) > files_.room_for(*node_))
      fail_with(std::errc::no_space_on_device, named_);
    content.resize(static_cast<std::size_t>(size), '\0');
    node_->modified_ns = node_->changed_ns = files_.tick();
  }

  // Changes nothing, but still throws if the file is closed or its drive has been pulled out.
  void push(std::int64_t, std::int64_t) override { usable(); }

  // Written back, but not durable: the device keeps what it held until a
  // flush.
  std::int64_t settle(std::int64_t, std::int64_t end) override {
    usable();
    return end;
  }

  void flush() override {
    Lock lock = usable(Call::flush);
    // Copied before flush_device(), which lets go of the lock while it waits. Bytes written during
    // that wait are not covered by this flush and must not become durable with it.
    const std::string bytes = node_->bytes;
    const std::optional<std::string> record = node_->record;
    ++files_.counts_.file_flushes;
    files_.flush_device(lock);
    node_->durable = bytes;
    node_->durable_record = record;
  }

  void refetch(std::int64_t, std::int64_t) override { usable(); }

  // Reads the same bytes as read_at() and counts as a read. What spoil() changed shows up here.
  std::size_t read_from_device(std::int64_t offset, std::span<char> into) override {
    return read_at(offset, into);
  }

  std::optional<std::string> read_record() override {
    Lock lock = usable(Call::read);
    return node_->record;
  }

  bool write_record(std::string_view text) override {
    Lock lock = usable(Call::write_record);
    // Asked after the fault check, so a fault set for write_record throws even when no records are
    // kept. A record moves the change time and leaves the modification time alone.
    if (!files_.records_) return false;
    node_->record = std::string(text);
    node_->changed_ns = files_.tick();
    return true;
  }

  void remove_record() override {
    Lock lock = usable();
    node_->record.reset();
  }

  // A fault set for close throws before closed_ is set, so the file stays usable. Closing a second
  // time fails with bad_file_descriptor. The handle count drops in the destructor, not here.
  void close() override {
    Lock lock = usable(Call::close);
    closed_ = true;
  }

 private:
  // The lock of the file system, once the file may be used for `call`.
  Lock usable(std::optional<Call> call = {}) const {
    Lock lock(files_.mutex_);
    if (closed_) fail_with(std::errc::bad_file_descriptor, named_);
    // Looks at the drives pulled out since this file was opened: opened after one pull, it starts
    // at index 1. The list keeps its entries after plug_in(), so a file opened before the pull
    // stays unusable.
    for (std::size_t i = pulls_; i < files_.pulled_drives_.size(); ++i)
      if (is_below(path_, files_.pulled_drives_[i])) fail_with(std::errc::io_error, named_);
    if (call) files_.check(*call, path_, named_, lock);
    return lock;
  }

  MemoryFileSystem& files_;
  std::shared_ptr<Node> node_;
  std::string path_;
  fs::path named_;
  std::size_t pulls_;  // drives pulled out before it was opened
  std::int64_t position_ = 0;
  bool closed_ = false;
};

// The root has to be there from the start: create_folders() stops short of it, and open() creates
// a file only in a known folder.
MemoryFileSystem::MemoryFileSystem() { folders_.insert("/"); }

MemoryFileSystem::~MemoryFileSystem() = default;

// The maps are searched by plain string, so each path must pass through here first. "/a/./b/" and
// "/a/b" both become "/a/b", while "/" keeps its slash.
std::string MemoryFileSystem::key(const fs::path& path) {
  std::string text = path.lexically_normal().generic_string();
  if (text.size() > 1 && text.ends_with('/')) text.pop_back();
  return text;
}

void MemoryFileSystem::keep_records(bool keep) {
  std::lock_guard lock(mutex_);
  records_ = keep;
}

void MemoryFileSystem::set_capacity(const fs::path& drive, std::int64_t bytes) {
  std::lock_guard lock(mutex_);
  capacity_drive_ = key(drive);
  capacity_ = bytes;
}

void MemoryFileSystem::set_device_flush_time(std::chrono::microseconds time) {
  std::lock_guard lock(mutex_);
  device_flush_time_ = time;
}

void MemoryFileSystem::fail(Fault fault) {
  std::lock_guard lock(mutex_);
  faults_.push_back(std::move(fault));
}

void MemoryFileSystem::clear_faults() {
  std::lock_guard lock(mutex_);
  faults_.clear();
}

MemoryFileSystem::Counts MemoryFileSystem::counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

void MemoryFileSystem::reset_counts() {
  std::lock_guard lock(mutex_);
  counts_ = {};
}

// The pulled drive comes first, so calls that fail because of it use up no fault. Faults are then
// tried in the order they were set, and the first one due throws. With skip 2 and times 1, two
// matching calls pass, the third fails and later ones pass again; times -1 is not counted down and
// goes on failing.
void MemoryFileSystem::check(Call call, const std::string& path, const fs::path& named, Lock&) {
  if (pulled_ && is_below(path, *pulled_)) fail_with(std::errc::io_error, named);
  for (Fault& fault : faults_) {
    if (fault.call != call || fault.times == 0 || (!fault.below.empty() && !is_below(path, key(fault.below))))
      continue;
    if (fault.skip > 0) {
      --fault.skip;
      continue;
    }
    if (fault.times > 0) --fault.times;
    throw fs::filesystem_error("memory file system", named, fault.error);
  }
}

platform::FileStatus MemoryFileSystem::status_of(const Node& node) const {
  // Counts the names that lead to this node now, so an open file whose name was removed reports 0
  // links.
  const auto links = std::count_if(names_.begin(), names_.end(),
                                   [&](const auto& name) { return name.second.get() == &node; });
  return {.regular = true,
          .own = true,
          .links = links,
          .size = static_cast<std::int64_t>(node.bytes.size()),
          .modified_ns = node.modified_ns,
          .changed_ns = node.changed_ns,
          .device = 1,
          .file_id = node.id};
}

// The drive is told by where the file was made, so a rename does not change which drive its bytes
// count against. The node's own bytes are part of the sum, which makes the result the growth still
// allowed: with a capacity of 100, a named file of 60 and a removed but open one of 30, it is 10.
// It is negative when the capacity was set below what is in use.
std::int64_t MemoryFileSystem::room_for(const Node& node) const {
  if (capacity_drive_.empty() || !is_below(node.made_at, capacity_drive_)) return INT64_MAX;
  // Space is taken by files that have a name or are open.
  std::set<const Node*> named;
  for (const auto& [path, other] : names_) named.insert(other.get());
  std::int64_t used = 0;
  for (const auto& weak : nodes_) {
    auto other = weak.lock();
    if (other && is_below(other->made_at, capacity_drive_) && (named.contains(other.get()) || other->handles > 0))
      used += static_cast<std::int64_t>(other->bytes.size());
  }
  return capacity_ - used;
}

void MemoryFileSystem::flush_device(Lock& lock) {
  // The flush that carries this one is the next to begin: one under way
  // began before it was asked for.
  const std::uint64_t carrier = device_flushes_begun_ + 1;
  // Suppose flush 3 is under way when two callers arrive; both need flush 4. Once 3 ends, the
  // first to wake begins 4 and the other waits for it to finish, so one device flush serves both.
  // The lock is released during the sleep, which lets others write or join the queue, so callers
  // must not rely on state they read before the call.
  while (device_flushes_begun_ < carrier || device_flushing_) {
    if (!device_flushing_ && device_flushes_begun_ < carrier) {
      device_flushing_ = true;
      ++device_flushes_begun_;
      ++counts_.device_flushes;
      lock.unlock();
      std::this_thread::sleep_for(device_flush_time_);
      lock.lock();
      device_flushing_ = false;
      device_idle_.notify_all();
    } else {
      device_idle_.wait(lock);
    }
  }
}

void MemoryFileSystem::pull_out(const fs::path& drive, std::mt19937& random) {
  std::lock_guard lock(mutex_);
  const std::string at = key(drive);
  // Names from both sides are needed: one created but not flushed is missing from the durable map,
  // one removed but not flushed from the live map. The sorted set also lets the loop change the
  // maps, and keeps the draws in the same order for the same seed.
  std::set<std::string> paths;
  for (const auto& [path, node] : names_) paths.insert(path);
  for (const auto& [path, node] : durable_names_) paths.insert(path);
  std::set<Node*> on_drive;
  for (const std::string& path : paths) {
    if (!is_below(path, at)) continue;
    auto now = names_.find(path);
    auto durable = durable_names_.find(path);
    std::shared_ptr<Node> was = durable == durable_names_.end() ? nullptr : durable->second;
    std::shared_ptr<Node> is = now == names_.end() ? nullptr : now->second;
    // A name not made durable may or may not have reached the device.
    std::shared_ptr<Node> stays = (was == is || random() % 2) ? is : was;
    if (stays) {
      names_[path] = durable_names_[path] = stays;
      on_drive.insert(stays.get());
    } else {
      names_.erase(path);
      durable_names_.erase(path);
    }
  }
  // Goes by node and not by name, so a file that came back under two names is damaged once.
  // Afterwards both sides agree, as what the device holds is all there is.
  for (const auto& weak : nodes_) {
    std::shared_ptr<Node> node = weak.lock();
    if (!node || !on_drive.contains(node.get())) continue;
    if (node->bytes != node->durable) node->bytes = damaged(node->bytes, node->durable, random);
    node->durable = node->bytes;
    if (node->record != node->durable_record && random() % 2) node->record = node->durable_record;
    node->durable_record = node->record;
  }
  pulled_ = at;
  pulled_drives_.push_back(at);
}

void MemoryFileSystem::plug_in() {
  std::lock_guard lock(mutex_);
  pulled_.reset();
}

void MemoryFileSystem::write_file(const fs::path& path, std::string_view bytes) {
  // Takes the lock itself, so it must come before the lock below. It also runs the fault check for
  // create_folders, and throws if the drive is out.
  create_folders(path.parent_path());
  std::lock_guard lock(mutex_);
  auto node = std::make_shared<Node>();
  node->id = next_file_id_++;
  node->made_at = key(path);
  node->bytes = node->durable = std::string(bytes);
  node->modified_ns = node->changed_ns = tick();
  nodes_.push_back(node);
  names_[key(path)] = durable_names_[key(path)] = node;
}

std::optional<std::string> MemoryFileSystem::read_file(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  auto name = names_.find(key(path));
  if (name == names_.end()) return std::nullopt;
  return name->second->bytes;
}

bool MemoryFileSystem::exists(const fs::path& path) const {
  std::lock_guard lock(mutex_);
  return names_.contains(key(path)) || folders_.contains(key(path));
}

std::vector<std::string> MemoryFileSystem::names_in(const fs::path& folder) const {
  std::lock_guard lock(mutex_);
  return names_below(key(folder));
}

// The map is ordered by full path, so names within one folder come out sorted. Files in subfolders
// are left out, since their parent differs.
std::vector<std::string> MemoryFileSystem::names_below(const std::string& folder) const {
  std::vector<std::string> names;
  for (const auto& [path, node] : names_)
    if (parent_of(path) == folder) names.push_back(fs::path(path).filename().generic_string());
  return names;
}

void MemoryFileSystem::set_modified(const fs::path& path, std::int64_t modified_ns) {
  std::lock_guard lock(mutex_);
  // The file must exist: at() throws std::out_of_range for an unknown name.
  Node& node = *names_.at(key(path));
  node.modified_ns = modified_ns;
  node.changed_ns = tick();
}

void MemoryFileSystem::spoil(const fs::path& path, std::int64_t offset, std::string_view bytes) {
  std::lock_guard lock(mutex_);
  Node& node = *names_.at(key(path));
  node.bytes.replace(static_cast<std::size_t>(offset), bytes.size(), bytes);
  // The durable side takes over the whole content, so the spoiled bytes outlast a pull_out(), and
  // earlier unflushed writes become durable along with them.
  node.durable = node.bytes;
}

// Looks up `path` but reports errors under `named`. With `create` the name must be new and its
// folder must exist.
std::unique_ptr<platform::File> MemoryFileSystem::open(const fs::path& path, const fs::path& named, bool create) {
  Lock lock(mutex_);
  const std::string at = key(path);
  check(Call::open, at, named, lock);
  if (folders_.contains(at)) fail_with(create ? std::errc::file_exists : std::errc::is_a_directory, named);
  auto name = names_.find(at);
  if (!create) {
    if (name == names_.end()) fail_with(std::errc::no_such_file_or_directory, named);
    return std::make_unique<OpenFile>(*this, name->second, at, named);
  }
  if (name != names_.end()) fail_with(std::errc::file_exists, named);
  if (!folders_.contains(parent_of(at))) fail_with(std::errc::no_such_file_or_directory, named);
  auto node = std::make_shared<Node>();
  node->id = next_file_id_++;
  node->made_at = at;
  node->modified_ns = node->changed_ns = tick();
  nodes_.push_back(node);
  // Entered on the live side alone: until flush_folder() runs on the parent, pull_out() may lose
  // the name even if the file's bytes were flushed.
  names_[at] = node;
  return std::make_unique<OpenFile>(*this, node, at, named);
}

std::unique_ptr<platform::File> MemoryFileSystem::open_source(const fs::path& path) {
  return open(path, path, false);
}

std::unique_ptr<platform::File> MemoryFileSystem::open_entry(const fs::path& path, const fs::path& named) {
  return open(path, named, false);
}

std::unique_ptr<platform::File> MemoryFileSystem::create_new(const fs::path& path, const fs::path& named) {
  return open(path, named, true);
}

std::optional<platform::FileStatus> MemoryFileSystem::status(const fs::path& path) {
  Lock lock(mutex_);
  const std::string at = key(path);
  // A fault or a pulled drive gives the same answer as a missing file, so the caller cannot tell
  // them apart.
  try {
    check(Call::status, at, path, lock);
  } catch (const fs::filesystem_error&) {
    return std::nullopt;
  }
  if (folders_.contains(at)) return platform::FileStatus{.own = true, .links = 1};
  auto name = names_.find(at);
  if (name == names_.end()) return std::nullopt;
  return status_of(*name->second);
}

// Removing a name that does not exist is no error. The durable name stays until the folder is
// flushed, so pull_out() can bring the file back.
void MemoryFileSystem::remove(const fs::path& path) {
  Lock lock(mutex_);
  const std::string at = key(path);
  check(Call::remove, at, path, lock);
  if (folders_.contains(at)) fail_with(std::errc::is_a_directory, path);
  names_.erase(at);
}

void MemoryFileSystem::rename(const fs::path& from, const fs::path& to) {
  Lock lock(mutex_);
  const std::string source = key(from);
  const std::string target = key(to);
  // Faults and the pulled drive are matched against the target path, not the source.
  check(Call::rename, target, to, lock);
  auto name = names_.find(source);
  if (name == names_.end()) fail_with(std::errc::no_such_file_or_directory, to);
  if (folders_.contains(target)) fail_with(std::errc::is_a_directory, to);
  std::shared_ptr<Node> node = name->second;
  // The old name goes first, so renaming a file to itself leaves it in place. A file already at
  // the target loses that name, but files open on it keep working.
  names_.erase(name);
  names_[target] = node;
  node->changed_ns = tick();
  ++counts_.renames;
}

void MemoryFileSystem::flush_folder(const fs::path& folder) {
  Lock lock(mutex_);
  const std::string at = key(folder);
  check(Call::flush_folder, at, folder, lock);
  ++counts_.folder_flushes;
  // Gathered before flush_device() lets go of the lock, so names that change during the wait are
  // left for the next flush.
  std::map<std::string, std::shared_ptr<Node>> names;
  for (const auto& [path, node] : names_)
    if (parent_of(path) == at) names[path] = node;
  flush_device(lock);
  // Dropping the folder's old durable names is what makes removals last, and insert() would not
  // replace an entry that is still there. Names in subfolders and the files' bytes are not
  // touched; the bytes need a flush of their own.
  std::erase_if(durable_names_, [&](const auto& name) { return parent_of(name.first) == at; });
  durable_names_.insert(names.begin(), names.end());
}

void MemoryFileSystem::create_folders(const fs::path& folder) {
  Lock lock(mutex_);
  const std::string at = key(folder);
  check(Call::create_folders, at, folder, lock);
  // Climbs from the deepest folder: "/a/b" enters "/a/b" and "/a", then stops at "/", which is its
  // own parent. Folders have no durable side, so pull_out() leaves them standing.
  for (fs::path part = at; !part.empty() && part != part.parent_path(); part = part.parent_path()) {
    if (names_.contains(part.generic_string())) fail_with(std::errc::not_a_directory, folder);
    folders_.insert(part.generic_string());
  }
}

std::vector<std::string> MemoryFileSystem::file_names(const fs::path& folder) {
  Lock lock(mutex_);
  const std::string at = key(folder);
  // As in status(), a failure is not reported: the folder simply looks empty.
  try {
    check(Call::file_names, at, folder, lock);
  } catch (const fs::filesystem_error&) {
    return {};
  }
  return names_below(at);
}

}  // namespace trovella::testing
