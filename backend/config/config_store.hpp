// The settings file config.json. Every read is fresh from the file (nothing
// is kept in memory), so a saved change holds from the next request on. One
// lock serialises all access: a read never sees a half-written file, and two
// saves never interleave. Safe to use from any thread.
#ifndef TROVELLA_CONFIG_CONFIG_STORE_HPP
#define TROVELLA_CONFIG_CONFIG_STORE_HPP

#include "config/app_config.hpp"
#include "config/secret_box.hpp"

#include <filesystem>
#include <mutex>
#include <stdexcept>

namespace trovella::config {

// The file exists but cannot be used as settings.
class ConfigError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class ConfigStore {
 public:
  ConfigStore(std::filesystem::path config_path, SecretBox secrets);

  const std::filesystem::path& config_path() const { return config_path_; }

  // The settings in the file, secrets in clear; the defaults when there is no
  // file (none is created). Throws ConfigError for a file that is not a JSON
  // object of valid settings, std::system_error when it cannot be read.
  AppConfig load_config();

  // Replaces the file with `config`, secrets protected. A failure leaves the
  // earlier file intact. Throws std::system_error or std::runtime_error.
  void save_config(const AppConfig& config);

 private:
  std::filesystem::path config_path_;
  SecretBox secrets_;
  std::mutex mutex_;
};

}  // namespace trovella::config

#endif
