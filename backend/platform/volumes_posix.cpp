/*
 * Finds an existing path to ask about, queries its file system with statvfs and turns the block
 * counts into bytes. A failed query is thrown with the path that was really asked.
 */
#include "platform/volumes.hpp"

#include "platform/posix_fd.hpp"

#include <sys/statvfs.h>

namespace trovella::platform {

namespace {

std::filesystem::path query_target(const std::filesystem::path& path) {
  std::error_code ec;
  if (!path.is_absolute() || std::filesystem::exists(path, ec)) return path;
  std::filesystem::path ancestor = path.lexically_normal();
  // Climbs until something exists: with only /mnt/disk present, /mnt/disk/new/sub ends at
  // /mnt/disk. The root has no relative part, which ends the loop.
  while (ancestor.has_relative_path() && !std::filesystem::exists(ancestor, ec))
    ancestor = ancestor.parent_path();
  return ancestor;
}

}  // namespace

VolumeSpace volume_space(const std::filesystem::path& path) {
  std::filesystem::path target = query_target(path);
  struct statvfs figures {};
  if (::statvfs(target.c_str(), &figures) != 0)
    posix::throw_errno("cannot query the volume of", target);
  auto block = static_cast<std::int64_t>(figures.f_frsize);
  return {static_cast<std::int64_t>(figures.f_blocks) * block,
          static_cast<std::int64_t>(figures.f_bavail) * block};
}

}  // namespace trovella::platform
