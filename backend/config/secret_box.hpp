// Protects secrets at rest with a key private to the user: 32 random bytes in
// a file readable by its owner alone, created on first need. A protected
// value is "trvl:v1:" followed by the Base64 of nonce and ciphertext
// (XSalsa20-Poly1305). Thread-compatible: callers serialise access.
#ifndef TROVELLA_CONFIG_SECRET_BOX_HPP
#define TROVELLA_CONFIG_SECRET_BOX_HPP

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace trovella::config {

class SecretBox {
 public:
  using Key = std::array<unsigned char, 32>;

  // `key_path` is where the key lives (created with its folder when needed).
  explicit SecretBox(std::filesystem::path key_path);

  // The user's own key file: $XDG_CONFIG_HOME/trovella/secret.key.
  static std::filesystem::path default_key_path();

  static bool is_protected(std::string_view stored);

  // The protected form of a non-empty secret; "" stays "". Creates the key
  // when there is none. Throws std::system_error or std::runtime_error.
  std::string protect(std::string_view secret);

  // The secret behind a stored value: a value without the prefix is a clear
  // value typed by hand and comes back as it is; a protected value that
  // cannot be opened (another key, a damaged text) gives nothing.
  std::optional<std::string> reveal(std::string_view stored);

 private:
  // Nothing when there is no usable key and `create` is false.
  std::optional<Key> key(bool create);

  std::filesystem::path key_path_;
};

}  // namespace trovella::config

#endif
