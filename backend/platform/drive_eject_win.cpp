// The volume locked (which fails while a program has a file open on it),
// written out, dismounted, and its medium ejected.
#include "platform/drive_eject.hpp"

#include "platform/system_error_category.hpp"
#include "platform/windows_handle.hpp"

#include <winioctl.h>

#include <chrono>
#include <thread>

namespace trovella::platform {

namespace {

// A program may close its files a moment after being told to (an indexer, a
// virus scanner): the lock is tried a few times.
constexpr int kLockAttempts = 10;
constexpr std::chrono::milliseconds kLockPause{300};

EjectOutcome failed(const char* what) {
  return {EjectOutcome::Status::failed,
          std::string(what) + ": " + system_error_category().message(static_cast<int>(::GetLastError()))};
}

bool control(HANDLE volume, DWORD code, void* input = nullptr, DWORD input_size = 0) {
  DWORD returned = 0;
  return ::DeviceIoControl(volume, code, input, input_size, nullptr, 0, &returned, nullptr) != 0;
}

}  // namespace

EjectOutcome eject_drive(const std::filesystem::path& root) {
  std::wstring device = L"\\\\.\\" + root.native().substr(0, 2);
  windows::Handle volume(::CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE,
                                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr));
  if (!volume.valid()) return failed("cannot open the drive");
  ::FlushFileBuffers(volume.get());
  bool locked = false;
  for (int attempt = 0; attempt < kLockAttempts && !locked; ++attempt) {
    if (attempt > 0) std::this_thread::sleep_for(kLockPause);
    locked = control(volume.get(), FSCTL_LOCK_VOLUME);
  }
  if (!locked) {
    DWORD error = ::GetLastError();
    if (error == ERROR_ACCESS_DENIED || error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION)
      return {EjectOutcome::Status::in_use, {}};
    return failed("cannot lock the drive");
  }
  if (!control(volume.get(), FSCTL_DISMOUNT_VOLUME)) return failed("cannot dismount the drive");
  PREVENT_MEDIA_REMOVAL allow{.PreventMediaRemoval = FALSE};
  control(volume.get(), IOCTL_STORAGE_MEDIA_REMOVAL, &allow, sizeof allow);
  // A USB hard drive has no medium to eject; dismounted, it is safe to unplug.
  control(volume.get(), IOCTL_STORAGE_EJECT_MEDIA);
  return {};
}

}  // namespace trovella::platform
