/*
 * Lists the drives that Windows gives a letter and finds the one that holds a given path.
 * mounted_volumes walks the drive roots and has volume_at describe or drop each; volume_holding
 * resolves a path to its volume's root and looks that up in the same list, so a volume the list
 * drops is not found there either. Nothing is kept between calls: each one asks the system again.
 */
#include "platform/mounted_volumes.hpp"

#include "platform/utf8_paths.hpp"
#include "platform/windows_handle.hpp"

#include <winioctl.h>

#include <algorithm>

namespace trovella::platform {

namespace fs = std::filesystem;

namespace {

// "E:\" as the device "\\.\E:".
std::wstring volume_device(const std::wstring& root) { return L"\\\\.\\" + root.substr(0, 2); }

// A drive on USB counts as removable, though Windows calls a USB hard drive fixed.
bool on_usb(const std::wstring& root) {
  // No access asked for: enough to ask the device, and granted to anyone.
  windows::Handle device(::CreateFileW(volume_device(root).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                       nullptr, OPEN_EXISTING, 0, nullptr));
  if (!device.valid()) return false;
  STORAGE_PROPERTY_QUERY query{.PropertyId = StorageDeviceProperty, .QueryType = PropertyStandardQuery};
  STORAGE_DEVICE_DESCRIPTOR descriptor{};
  DWORD returned = 0;
  // The buffer takes just the fixed part of the descriptor, which holds BusType; the device's
  // strings that may follow are not needed.
  if (!::DeviceIoControl(device.get(), IOCTL_STORAGE_QUERY_PROPERTY, &query, sizeof query, &descriptor,
                         sizeof descriptor, &returned, nullptr))
    return false;
  return descriptor.BusType == BusTypeUsb;
}

// Gives nothing for other kinds of drive (a CD-ROM, say), for a volume that is read-only or does
// not answer, and when describing it throws, so one bad drive does not end the whole listing.
std::optional<MountedVolume> volume_at(const std::wstring& root) {
  UINT type = ::GetDriveTypeW(root.c_str());
  if (type != DRIVE_FIXED && type != DRIVE_REMOVABLE && type != DRIVE_REMOTE) return std::nullopt;
  wchar_t label[MAX_PATH + 1] = {};
  DWORD flags = 0;
  // Fails for a card reader without a card.
  if (!::GetVolumeInformationW(root.c_str(), label, MAX_PATH + 1, nullptr, nullptr, &flags, nullptr, 0) ||
      (flags & FILE_READ_ONLY_VOLUME))
    return std::nullopt;
  try {
    // The USB question opens the device, so it is put for fixed drives alone: a removable type has
    // already settled the answer, and a network drive counts as not removable.
    return MountedVolume{.root = root,
                         .label = utf8_from_path(label),
                         .space = volume_space(root),
                         .removable = type == DRIVE_REMOVABLE || (type == DRIVE_FIXED && on_usb(root))};
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

std::vector<MountedVolume> mounted_volumes() {
  std::vector<MountedVolume> volumes;
  std::wstring roots(512, L'\0');
  DWORD length = ::GetLogicalDriveStringsW(static_cast<DWORD>(roots.size()), roots.data());
  // A length above the buffer's size is the size needed, with no list written.
  if (length == 0 || length > roots.size()) return volumes;
  // "C:\", "D:\", each ended by a null character.
  for (std::size_t at = 0; at < length && roots[at];) {
    std::wstring root(roots.c_str() + at);
    // Steps over the root and its null: "C:\" has 3 characters, so the next root starts at 4, then
    // 8.
    at += root.size() + 1;
    if (std::optional<MountedVolume> volume = volume_at(root)) volumes.push_back(std::move(*volume));
  }
  return volumes;
}

std::optional<MountedVolume> volume_holding(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return std::nullopt;
  wchar_t root[MAX_PATH + 1] = {};
  if (!::GetVolumePathNameW(absolute.c_str(), root, MAX_PATH + 1)) return std::nullopt;
  std::vector<MountedVolume> volumes = mounted_volumes();
  // Case is folded because the path may say "e:\" where the list says "E:\". A volume mounted in a
  // folder has a longer root that equals no drive's, which gives nothing.
  auto found = std::find_if(volumes.begin(), volumes.end(), [&](const MountedVolume& volume) {
    return fold_name_case(volume.root) == fold_name_case(root);
  });
  if (found == volumes.end()) return std::nullopt;
  return std::move(*found);
}

}  // namespace trovella::platform
