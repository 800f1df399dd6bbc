#include "platform/mounted_volumes.hpp"

#include "platform/files.hpp"
#include "platform/mountinfo_linux.hpp"

#include <algorithm>
#include <array>
#include <set>
#include <string_view>

namespace trovella::platform {

namespace fs = std::filesystem;

namespace {

// Kernel interfaces, container layers and compressed images: nothing to copy to.
constexpr std::array<std::string_view, 31> kNotForFiles = {
    "autofs",     "binfmt_misc", "bpf",         "cgroup",      "cgroup2",          "configfs",
    "debugfs",    "devpts",      "devtmpfs",    "efivarfs",    "erofs",            "fuse.gvfsd-fuse",
    "fuse.lxcfs", "fuse.portal", "fuse.snapfuse", "fusectl",   "hugetlbfs",        "iso9660",
    "mqueue",     "nsfs",        "overlay",     "proc",        "pstore",           "ramfs",
    "rpc_pipefs", "securityfs",  "selinuxfs",   "squashfs",    "sysfs",            "tracefs",
    "udf"};

// What the system keeps for itself, but for /run/media, where desktops mount drives.
constexpr std::array<std::string_view, 7> kSystemFolders = {"/dev", "/proc", "/sys", "/run", "/boot",
                                                           "/efi", "/snap"};

bool lies_below(const fs::path& path, const fs::path& top) {
  return std::mismatch(top.begin(), top.end(), path.begin(), path.end()).first == top.end();
}

bool kept_by_the_system(const fs::path& mount_point) {
  if (lies_below(mount_point, "/run/media")) return false;
  return std::any_of(kSystemFolders.begin(), kSystemFolders.end(),
                     [&](std::string_view top) { return lies_below(mount_point, top); });
}

bool for_files(const MountEntry& entry) {
  return !entry.read_only && entry.mount_point.starts_with('/') &&
         std::find(kNotForFiles.begin(), kNotForFiles.end(), entry.fs_type) == kNotForFiles.end() &&
         !kept_by_the_system(entry.mount_point);
}

std::vector<MountEntry> mounts() {
  try {
    return parse_mountinfo(read_file("/proc/self/mountinfo"));
  } catch (const std::exception&) {
    return {};
  }
}

// udev names the links "\x20" for a space, and so on.
std::string unescaped_label(std::string_view name) {
  std::string label;
  for (std::size_t i = 0; i < name.size(); ++i) {
    if (name.substr(i, 2) == "\\x" && i + 3 < name.size() &&
        std::isxdigit(static_cast<unsigned char>(name[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(name[i + 3]))) {
      label += static_cast<char>(std::stoi(std::string(name.substr(i + 2, 2)), nullptr, 16));
      i += 3;
    } else {
      label += name[i];
    }
  }
  return label;
}

// The label that udev found on `device` ("/dev/sdb1"), by its link in
// /dev/disk/by-label.
std::string label_of(const std::string& device) {
  std::error_code ec;
  if (!device.starts_with("/dev/")) return {};
  fs::path target = fs::canonical(device, ec);
  if (ec) return {};
  for (const auto& link : fs::directory_iterator("/dev/disk/by-label", ec)) {
    std::error_code link_ec;
    if (fs::canonical(link.path(), link_ec) == target && !link_ec)
      return unescaped_label(link.path().filename().string());
  }
  return {};
}

std::string first_line(const fs::path& file) {
  try {
    std::string text = read_file(file);
    return text.substr(0, text.find('\n'));
  } catch (const std::exception&) {
    return {};
  }
}

// The block device's "removable" flag (of the whole disk, for a partition),
// or a USB bus on its way to the system.
bool is_removable(const std::string& device_number) {
  std::error_code ec;
  fs::path device = fs::canonical(fs::path("/sys/dev/block") / device_number, ec);
  if (ec) return false;
  fs::path disk = fs::exists(device / "partition", ec) ? device.parent_path() : device;
  if (first_line(disk / "removable") == "1") return true;
  return std::any_of(disk.begin(), disk.end(),
                     [](const fs::path& part) { return part.string().starts_with("usb"); });
}

struct ListedVolume {
  std::string device;
  MountedVolume volume;
};

// Each file system once, at its first mount point that is not hidden by a
// later mount on the same point.
std::vector<ListedVolume> listed_volumes(std::vector<MountEntry> entries) {
  std::set<std::string> points;
  for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
    if (!points.insert(entry->mount_point).second) entry->mount_point.clear();
  }
  std::vector<ListedVolume> listed;
  std::set<std::string> devices;
  for (const MountEntry& entry : entries) {
    if (entry.mount_point.empty() || !for_files(entry) || devices.contains(entry.device)) continue;
    try {
      fs::path root = entry.mount_point;
      listed.push_back({entry.device, {.root = root,
                                       .label = label_of(entry.source),
                                       .space = volume_space(root),
                                       .removable = is_removable(entry.device)}});
      devices.insert(entry.device);
    } catch (const std::exception&) {
      // Gone meanwhile, or not answering: not one to copy to now.
    }
  }
  return listed;
}

}  // namespace

std::vector<MountedVolume> mounted_volumes() {
  std::vector<MountedVolume> volumes;
  for (ListedVolume& listed : listed_volumes(mounts())) volumes.push_back(std::move(listed.volume));
  return volumes;
}

std::optional<MountedVolume> volume_holding(const fs::path& path) {
  std::error_code ec;
  fs::path folder = fs::weakly_canonical(fs::absolute(path, ec), ec);
  if (ec) return std::nullopt;
  // The mount on the deepest point above the folder; of several on one
  // point, the latest.
  std::vector<MountEntry> entries = mounts();
  const MountEntry* holder = nullptr;
  std::ptrdiff_t deepest = -1;
  for (const MountEntry& entry : entries) {
    fs::path point = entry.mount_point;
    std::ptrdiff_t depth = std::distance(point.begin(), point.end());
    if (lies_below(folder, point) && depth >= deepest) {
      holder = &entry;
      deepest = depth;
    }
  }
  if (!holder || !for_files(*holder)) return std::nullopt;
  for (ListedVolume& listed : listed_volumes(entries)) {
    if (listed.device == holder->device) return std::move(listed.volume);
  }
  return std::nullopt;
}

}  // namespace trovella::platform
