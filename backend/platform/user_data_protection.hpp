// The operating system's protection of data for the current user: what is
// sealed here opens again only for the same user. On Windows that is the
// user's data protection (CryptProtectData), which keeps its own keys; on
// Linux, which has no such service, a key of 32 random bytes in a file only
// the user can read.
#ifndef TROVELLA_PLATFORM_USER_DATA_PROTECTION_HPP
#define TROVELLA_PLATFORM_USER_DATA_PROTECTION_HPP

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::platform {

class UserDataProtection {
 public:
  // `key_path`: where the key lives on a system without the service, created
  // with its folder on first need; Windows does not use it.
  explicit UserDataProtection(std::filesystem::path key_path);
  // The user's own key file: secret.key in the user's settings folder on
  // Linux (platform::user_settings_dir()).
  static std::filesystem::path default_key_path();

  // Opaque bytes that only `open` turns back. Throws std::system_error or
  // std::runtime_error.
  std::string seal(std::string_view data);
  // Nothing when `sealed` cannot be opened: another user's or key's, or
  // damaged. Thread-compatible: callers serialise access.
  std::optional<std::string> open(std::string_view sealed);

 private:
  std::filesystem::path key_path_;
};

}  // namespace trovella::platform

#endif
