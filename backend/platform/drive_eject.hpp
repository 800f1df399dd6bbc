// Making a removable drive safe to unplug: what it has in the page cache
// written out, its file systems unmounted and the drive powered off (or its
// medium ejected).
#ifndef TROVELLA_PLATFORM_DRIVE_EJECT_HPP
#define TROVELLA_PLATFORM_DRIVE_EJECT_HPP

#include <filesystem>
#include <string>

namespace trovella::platform {

struct EjectOutcome {
  enum class Status {
    ejected,
    // A program holds files open on it: nothing was unmounted.
    in_use,
    failed,
  };
  Status status = Status::ejected;
  // For a failure, what the system said.
  std::string message;
};

// Ejects the drive that holds the file system mounted at `root` (a volume of
// mounted_volumes(), which the caller has found removable). On Linux through
// UDisks2 on the system bus; on Windows by locking, dismounting and ejecting
// the volume. Blocking, for as long as the drive takes to write out what is
// left (up to a few minutes).
EjectOutcome eject_drive(const std::filesystem::path& root);

}  // namespace trovella::platform

#endif
