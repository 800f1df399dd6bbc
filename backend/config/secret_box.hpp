// Protects secrets at rest with the operating system's data protection for
// the current user (platform/user_data_protection.hpp). A protected value is
// "trvl:v1:" followed by the Base64 of the sealed bytes. Thread-compatible:
// callers serialise access.
#ifndef TROVELLA_CONFIG_SECRET_BOX_HPP
#define TROVELLA_CONFIG_SECRET_BOX_HPP

#include "platform/user_data_protection.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::config {

class SecretBox {
 public:
  // `key_path`: where the protection keeps its key on a system that needs
  // one (see platform::UserDataProtection).
  explicit SecretBox(std::filesystem::path key_path);
  // The user's own key file.
  static std::filesystem::path default_key_path();

  static bool is_protected(std::string_view stored);
  // The protected form of a non-empty secret; "" stays "". Throws
  // std::system_error or std::runtime_error.
  std::string protect(std::string_view secret);
  // The secret behind a stored value: a value without the prefix is a clear
  // value typed by hand and comes back as it is; a protected value that
  // cannot be opened (another user or key, a damaged text) gives nothing.
  std::optional<std::string> reveal(std::string_view stored);

 private:
  platform::UserDataProtection protection_;
};

}  // namespace trovella::config

#endif
