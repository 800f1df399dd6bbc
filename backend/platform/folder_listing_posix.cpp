/*
 * Lists a folder from an open directory stream and keeps that stream for later lookups. Both
 * constructors open a descriptor and pass it to Handle::list, which fills the listing's two
 * vectors through read. Subfolders and file sizes are then looked up relative to the stream's
 * descriptor, so they still refer to the same folder if its path is renamed.
 */
#include "platform/folder_listing.hpp"

#include "platform/posix_fd.hpp"

#include <dirent.h>
#include <sys/stat.h>

#include <string_view>

namespace trovella::platform {

struct FolderListing::Handle {
  std::filesystem::path path;
  // Owns the descriptor once fdopendir succeeds; stays null when the folder could not be opened.
  DIR* dir = nullptr;

  ~Handle() {
    if (dir) ::closedir(dir);
  }

  bool is_link(const char* name) const {
    struct stat status {};
    return ::fstatat(::dirfd(dir), name, &status, AT_SYMLINK_NOFOLLOW) == 0 &&
           S_ISLNK(status.st_mode);
  }

  bool names_folder(const char* name) const {
    struct stat status {};
    return ::fstatat(::dirfd(dir), name, &status, 0) == 0 && S_ISDIR(status.st_mode);
  }

  void read(FolderListing& listing) {
    for (;;) {
      // readdir returns null both at the end and on an error; only errno tells them apart, and the
      // fstatat calls below may have left a value in it.
      errno = 0;
      const dirent* entry = ::readdir(dir);
      if (!entry) break;
      std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      bool folder = entry->d_type == DT_DIR;
      // The listing does not always tell what an entry is, and a link names
      // what it points to.
      if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
        // False for a dangling link too, which therefore lands in files_ and makes file_size
        // throw.
        if (names_folder(entry->d_name)) {
          if (entry->d_type == DT_LNK || is_link(entry->d_name)) continue;  // not entered
          folder = true;
        }
      }
      (folder ? listing.folders_ : listing.files_).emplace_back(name);
    }
    // A partial listing is dropped whole, so callers never take it for a complete one.
    listing.listed_ = errno == 0;
    if (!listing.listed_) {
      listing.files_.clear();
      listing.folders_.clear();
    }
  }

  // Lists the folder open at `fd`, which it takes over.
  void list(int fd, FolderListing& listing) {
    // A failed open arrives here as -1 and leaves listed_ false.
    if (fd < 0) return;
    dir = ::fdopendir(fd);
    if (!dir) {
      ::close(fd);
      return;
    }
    read(listing);
  }
};

FolderListing::FolderListing(const std::filesystem::path& path) : handle_(new Handle{path}) {
  handle_->list(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), *this);
}

FolderListing::FolderListing(const FolderListing& parent, const std::string& name)
    : handle_(new Handle{parent.handle_->path / name}) {
  // dirfd needs an open stream, which a parent that failed to open lacks.
  if (!parent.handle_->dir) return;
  handle_->list(::openat(::dirfd(parent.handle_->dir), name.c_str(),
                         O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC),
                *this);
}

FolderListing::~FolderListing() = default;

std::int64_t FolderListing::file_size(const std::string& name) const {
  struct stat status {};
  if (::fstatat(::dirfd(handle_->dir), name.c_str(), &status, 0) != 0)
    posix::throw_errno("cannot read the size of", handle_->path / name);
  return static_cast<std::int64_t>(status.st_size);
}

}  // namespace trovella::platform
