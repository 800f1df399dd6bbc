/*
 * Seals data with libsodium's secretbox under a key that each call reads from its file and wipes
 * from its array afterwards. Sealing creates the key file on first need, while opening only reads
 * it, so without that file nothing opens. The nonce travels in front of the ciphertext, so opening
 * needs nothing but the sealed bytes and the key file.
 */
#include "platform/user_data_protection.hpp"

#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/posix_fd.hpp"

#include <sodium.h>

#include <algorithm>
#include <array>
#include <stdexcept>
#include <system_error>

namespace trovella::platform {

namespace {

using Key = std::array<unsigned char, crypto_secretbox_KEYBYTES>;

void ensure_sodium() {
  // The static runs sodium_init() once, even when threads race here; a failure is remembered, so
  // later calls throw too.
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

// Nothing when there is no usable key and `create` is false.
std::optional<Key> read_key(const std::filesystem::path& key_path, bool create) {
  ensure_sodium();
  std::error_code ec;
  if (create && !std::filesystem::exists(key_path, ec)) {
    create_private_directories(key_path.parent_path());
    std::string fresh(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(fresh.data(), fresh.size());
    // Another process may have made one at the same moment; theirs then stands.
    posix::create_private_file(key_path, fresh);
    sodium_memzero(fresh.data(), fresh.size());
  }
  if (!std::filesystem::exists(key_path, ec)) return std::nullopt;
  // Read back even just after creation: if another process's key stands, `fresh` must not be used.
  std::string bytes = read_file(key_path);
  // A key of the wrong length is never replaced: sealing throws, opening returns nothing.
  if (bytes.size() != crypto_secretbox_KEYBYTES) {
    if (create) throw std::runtime_error("the secret key file " + key_path.string() + " is damaged");
    return std::nullopt;
  }
  Key key;
  std::copy(bytes.begin(), bytes.end(), key.begin());
  sodium_memzero(bytes.data(), bytes.size());
  return key;
}

}  // namespace

UserDataProtection::UserDataProtection(std::filesystem::path key_path)
    : key_path_(std::move(key_path)) {}

std::filesystem::path UserDataProtection::default_key_path() {
  return user_settings_dir() / "secret.key";
}

// Sealed: nonce and ciphertext (XSalsa20-Poly1305).
std::string UserDataProtection::seal(std::string_view data) {
  Key key = *read_key(key_path_, true);
  // With a 24-byte nonce and a 16-byte tag, 5 bytes of data make 45 sealed bytes.
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + data.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  // Drawn anew for each call, since secretbox must not see one nonce twice under the same key.
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(data.data()), data.size(), nonce,
                        key.data());
  sodium_memzero(key.data(), key.size());
  return sealed;
}

std::optional<std::string> UserDataProtection::open(std::string_view sealed) {
  // Keeps the size subtractions below from wrapping around; exactly 40 bytes pass, as empty data
  // seals to that.
  if (sealed.size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) return std::nullopt;
  auto key = read_key(key_path_, false);
  if (!key) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed.data());
  std::size_t cipher_size = sealed.size() - crypto_secretbox_NONCEBYTES;
  std::string data(cipher_size - crypto_secretbox_MACBYTES, '\0');
  int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(data.data()),
                                          nonce + crypto_secretbox_NONCEBYTES, cipher_size, nonce,
                                          key->data());
  // Wiped before the result is checked, so that both returns leave no key behind.
  sodium_memzero(key->data(), key->size());
  if (opened != 0) return std::nullopt;
  return data;
}

}  // namespace trovella::platform
