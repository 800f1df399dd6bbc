#include "config/secret_box.hpp"

#include "platform/files.hpp"
#include "platform/paths.hpp"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>
#include <system_error>

namespace trovella::config {

namespace {

constexpr std::string_view kPrefix = "trvl:v1:";
constexpr int kBase64 = sodium_base64_VARIANT_ORIGINAL;

void ensure_sodium() {
  static const bool ready = sodium_init() >= 0;
  if (!ready) throw std::runtime_error("libsodium could not be initialised");
}

std::string to_base64(const std::string& bytes) {
  std::string text(sodium_base64_encoded_len(bytes.size(), kBase64), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), kBase64);
  text.resize(text.size() - 1);  // the terminating NUL
  return text;
}

std::optional<std::string> from_base64(std::string_view text) {
  std::string bytes(text.size(), '\0');
  std::size_t length = 0;
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(),
                        text.size(), nullptr, &length, nullptr, kBase64) != 0)
    return std::nullopt;
  bytes.resize(length);
  return bytes;
}

}  // namespace

SecretBox::SecretBox(std::filesystem::path key_path) : key_path_(std::move(key_path)) {}

std::filesystem::path SecretBox::default_key_path() {
  return platform::user_config_dir() / "trovella" / "secret.key";
}

bool SecretBox::is_protected(std::string_view stored) { return stored.starts_with(kPrefix); }

static_assert(sizeof(SecretBox::Key) == crypto_secretbox_KEYBYTES);

std::optional<SecretBox::Key> SecretBox::key(bool create) {
  ensure_sodium();
  std::error_code ec;
  if (create && !std::filesystem::exists(key_path_, ec)) {
    platform::create_private_directories(key_path_.parent_path());
    std::string fresh(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(fresh.data(), fresh.size());
    // Another process may have made one at the same moment; theirs then stands.
    platform::create_private_file(key_path_, fresh);
    sodium_memzero(fresh.data(), fresh.size());
  }
  if (!std::filesystem::exists(key_path_, ec)) return std::nullopt;
  std::string bytes = platform::read_file(key_path_);
  if (bytes.size() != crypto_secretbox_KEYBYTES) {
    if (create) throw std::runtime_error("the secret key file " + key_path_.string() + " is damaged");
    return std::nullopt;
  }
  Key k;
  std::copy(bytes.begin(), bytes.end(), k.begin());
  sodium_memzero(bytes.data(), bytes.size());
  return k;
}

std::string SecretBox::protect(std::string_view secret) {
  if (secret.empty()) return {};
  Key k = *key(true);
  std::string sealed(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + secret.size(), '\0');
  auto* nonce = reinterpret_cast<unsigned char*>(sealed.data());
  randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
  crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES,
                        reinterpret_cast<const unsigned char*>(secret.data()), secret.size(), nonce,
                        k.data());
  sodium_memzero(k.data(), k.size());
  return std::string(kPrefix) + to_base64(sealed);
}

std::optional<std::string> SecretBox::reveal(std::string_view stored) {
  if (!is_protected(stored)) return std::string(stored);
  auto sealed = from_base64(stored.substr(kPrefix.size()));
  if (!sealed || sealed->size() < crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES)
    return std::nullopt;
  auto k = key(false);
  if (!k) return std::nullopt;
  const auto* nonce = reinterpret_cast<const unsigned char*>(sealed->data());
  std::size_t cipher_size = sealed->size() - crypto_secretbox_NONCEBYTES;
  std::string secret(cipher_size - crypto_secretbox_MACBYTES, '\0');
  int opened = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(secret.data()),
                                          nonce + crypto_secretbox_NONCEBYTES, cipher_size, nonce,
                                          k->data());
  sodium_memzero(k->data(), k->size());
  if (opened != 0) return std::nullopt;
  return secret;
}

}  // namespace trovella::config
