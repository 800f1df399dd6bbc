// Space figures of the volume that holds a path.
#ifndef TROVELLA_PLATFORM_VOLUMES_HPP
#define TROVELLA_PLATFORM_VOLUMES_HPP

#include <cstdint>
#include <filesystem>

namespace trovella::platform {

struct VolumeSpace {
  std::int64_t total_bytes = 0;
  std::int64_t free_bytes = 0;  // what the current user can still write
};

// The volume of `path` (of its folder when it names a file). An absolute path
// that does not exist stands for its nearest existing ancestor, so a folder
// not yet created on a mounted drive reports that drive; a relative one is
// queried as it is. Throws std::filesystem::filesystem_error, with
// std::errc::no_such_file_or_directory when nothing is found.
VolumeSpace volume_space(const std::filesystem::path& path);

}  // namespace trovella::platform

#endif
