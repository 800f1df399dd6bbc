// The mounted file systems a person would copy to: drives, partitions and
// network shares, with their labels, space and whether they can be unplugged.
#ifndef TROVELLA_PLATFORM_MOUNTED_VOLUMES_HPP
#define TROVELLA_PLATFORM_MOUNTED_VOLUMES_HPP

#include "volumes.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::platform {

struct MountedVolume {
  // Where its files begin: the mount point ("/media/anna/USB"), the drive's
  // root ("E:\").
  std::filesystem::path root;
  // The file system's label; empty when it has none.
  std::string label;
  VolumeSpace space;
  // On a drive that can be unplugged: removable media, or on USB.
  bool removable = false;
};

// In the system's order, one per file system: without pseudo file systems,
// container layers, squashfs images, boot partitions, read-only mounts and
// what the system keeps for itself (on Linux below /dev, /proc, /sys and
// /run, but for /run/media; on Windows optical drives and drives without a
// medium). A volume whose figures cannot be read is left out. Blocking.
std::vector<MountedVolume> mounted_volumes();

// The volume of mounted_volumes() that holds `path`, or of its nearest
// existing folder; nothing when that lies on none of them. Blocking.
std::optional<MountedVolume> volume_holding(const std::filesystem::path& path);

}  // namespace trovella::platform

#endif
