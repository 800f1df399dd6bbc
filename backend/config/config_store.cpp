#include "config/config_store.hpp"

#include "log/log.hpp"
#include "platform/files.hpp"
#include "records/record_writer.hpp"
#include "records/record_reader.hpp"

#include <boost/json/parse.hpp>

namespace trovella::config {

namespace {

template <class F>
void for_each_secret(AppConfig& config, F&& f) {
  f("plex.token", config.plex.token);
  f("sonarr.api_key", config.sonarr.api_key);
  f("radarr.api_key", config.radarr.api_key);
}

}  // namespace

ConfigStore::ConfigStore(std::filesystem::path config_path, SecretBox secrets)
    : config_path_(std::move(config_path)), secrets_(std::move(secrets)) {}

AppConfig ConfigStore::load_config() {
  std::lock_guard lock(mutex_);
  if (!std::filesystem::exists(config_path_)) return {};

  std::string text = platform::read_file(config_path_);
  boost::system::error_code ec;
  boost::json::value document = boost::json::parse(text, ec);
  if (ec) throw ConfigError(config_path_.string() + " is not valid JSON: " + ec.message());
  if (!document.is_object()) throw ConfigError(config_path_.string() + " does not hold an object");

  AppConfig config;
  try {
    config = records::read<AppConfig>(document, {});
  } catch (const records::ValidationError& e) {
    // Names and reasons only: the refused values may be secrets.
    std::string reasons;
    for (const auto& problem : e.problems()) {
      std::string where;
      for (const auto& part : problem.loc)
        where += (where.empty() ? "" : ".") + (part.is_string() ? std::string(part.get_string())
                                                                 : boost::json::serialize(part));
      reasons += "; " + where + ": " + problem.msg;
    }
    throw ConfigError(config_path_.string() + " holds invalid settings" + reasons);
  }
  for_each_secret(config, [&](std::string_view field, std::string& value) {
    if (auto secret = secrets_.reveal(value)) {
      value = std::move(*secret);
    } else {
      log::get("main")->warn("The protected value of {} cannot be opened with this user's key; "
                             "it reads as empty",
                             field);
      value.clear();
    }
  });
  return config;
}

void ConfigStore::save_config(const AppConfig& config) {
  std::lock_guard lock(mutex_);
  if (config_path_.has_parent_path()) std::filesystem::create_directories(config_path_.parent_path());
  AppConfig stored = config;
  for_each_secret(stored, [&](std::string_view, std::string& value) {
    value = secrets_.protect(value);
  });
  platform::write_file_atomically(config_path_, records::json_text(stored, records::JsonLayout::indented_ascii));
}

}  // namespace trovella::config
