/*
 * Seals and opens data with the Windows data protection calls, which hold the keys, so the stored
 * key path goes unread. Both directions pass the same purpose text as extra entropy; changing it
 * would make data sealed earlier impossible to open.
 */
#include "platform/user_data_protection.hpp"

#include "platform/system_error_category.hpp"

#include <windows.h>

#include <wincrypt.h>
#include <dpapi.h>

#include <limits>
#include <memory>
#include <stdexcept>
#include <system_error>

namespace trovella::platform {

namespace {

// Ties the sealed data to this program's use, beyond the user.
constexpr std::string_view kPurpose = "Trovella settings";

// The blob borrows the caller's bytes, which must outlive it. Its length is a 32-bit DWORD, so a
// larger size is refused before the cast could cut it short.
DATA_BLOB blob_of(std::string_view bytes) {
  if (bytes.size() > std::numeric_limits<DWORD>::max()) throw std::length_error("data too long to seal");
  return {static_cast<DWORD>(bytes.size()),
          reinterpret_cast<BYTE*>(const_cast<char*>(bytes.data()))};
}

// Takes over a blob that the data protection allocated, wiping it.
std::string take(DATA_BLOB& blob) {
  // Owned before the copy, so the buffer is freed even when building the string throws.
  std::unique_ptr<BYTE, decltype(&::LocalFree)> owned(blob.pbData, &::LocalFree);
  std::string bytes(reinterpret_cast<const char*>(blob.pbData), blob.cbData);
  ::SecureZeroMemory(blob.pbData, blob.cbData);
  return bytes;
}

}  // namespace

UserDataProtection::UserDataProtection(std::filesystem::path key_path)
    : key_path_(std::move(key_path)) {}

std::filesystem::path UserDataProtection::default_key_path() { return {}; }

std::string UserDataProtection::seal(std::string_view data) {
  DATA_BLOB in = blob_of(data), purpose = blob_of(kPurpose), out{};
  // With UI forbidden, the call fails where it would otherwise have to show a prompt.
  if (!::CryptProtectData(&in, nullptr, &purpose, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    throw std::system_error(static_cast<int>(::GetLastError()), platform::system_error_category(),
                            "cannot protect a secret");
  return take(out);
}

std::optional<std::string> UserDataProtection::open(std::string_view sealed) {
  DATA_BLOB in = blob_of(sealed), purpose = blob_of(kPurpose), out{};
  if (!::CryptUnprotectData(&in, nullptr, &purpose, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out))
    return std::nullopt;
  return take(out);
}

}  // namespace trovella::platform
