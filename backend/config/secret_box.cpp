/*
 * Wraps the platform's data protection in a text form that fits a JSON string. The prefix alone
 * tells sealed values from clear ones, so protect and reveal must share it.
 */
#include "config/secret_box.hpp"

#include "records/base64.hpp"

namespace trovella::config {

namespace {

constexpr std::string_view kPrefix = "trvl:v1:";

}  // namespace

SecretBox::SecretBox(std::filesystem::path key_path) : protection_(std::move(key_path)) {}

std::filesystem::path SecretBox::default_key_path() {
  return platform::UserDataProtection::default_key_path();
}

bool SecretBox::is_protected(std::string_view stored) { return stored.starts_with(kPrefix); }

// Does not look for the prefix: a value already sealed would be sealed again.
std::string SecretBox::protect(std::string_view secret) {
  if (secret.empty()) return {};
  return std::string(kPrefix) + records::to_base64(protection_.seal(secret));
}

std::optional<std::string> SecretBox::reveal(std::string_view stored) {
  if (!is_protected(stored)) return std::string(stored);
  auto sealed = records::from_base64(stored.substr(kPrefix.size()));
  if (!sealed) return std::nullopt;
  return protection_.open(*sealed);
}

}  // namespace trovella::config
