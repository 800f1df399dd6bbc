/*
 * Turns the settings record into indented JSON on disk and back, sealing the secrets on the way
 * out and opening them on the way in. Loading parses the text, lets the record reader check it,
 * then puts the clear form in place of each stored secret; saving seals a copy, lays it out and
 * replaces the file. Both hold the one non-recursive mutex from start to end, so neither may call
 * the other.
 */
#include "config/config_store.hpp"

#include "log/log.hpp"
#include "platform/files.hpp"
#include "platform/utf8_paths.hpp"
#include "records/record_writer.hpp"
#include "records/record_reader.hpp"

#include <boost/algorithm/string/replace.hpp>
#include <boost/json/parse.hpp>

namespace trovella::config {

namespace {

// A new secret field has to be listed here: load and save both go through this list, and a field
// left out would be written in clear. The names serve only the log.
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
  const std::string name = platform::utf8_from_path(config_path_);
  if (ec) throw ConfigError(name + " is not valid JSON: " + ec.message());
  if (!document.is_object()) throw ConfigError(name + " does not hold an object");

  AppConfig config;
  try {
    config = records::read<AppConfig>(document, {});
  } catch (const records::ValidationError& e) {
    // Names and reasons only: the refused values may be secrets.
    std::string reasons;
    // Parts of the path are joined with dots: "plex" and "port" give "; plex.port: " and the
    // message. A part that is no string, such as a list position, is serialised instead.
    for (const auto& problem : e.problems()) {
      std::string where;
      for (const auto& part : problem.loc)
        where += (where.empty() ? "" : ".") + (part.is_string() ? std::string(part.get_string())
                                                                 : boost::json::serialize(part));
      reasons += "; " + where + ": " + problem.msg;
    }
    throw ConfigError(name + " holds invalid settings" + reasons);
  }
  for_each_secret(config, [&](std::string_view field, std::string& value) {
    if (auto secret = secrets_.reveal(value)) {
      value = std::move(*secret);
    } else {
      // One secret that cannot be opened does not fail the load, so hosts, paths and the other
      // secrets stay usable.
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
  // The layout's line ends are its only raw "\n" (those inside strings are
  // escaped); the file takes the platform's.
  std::string text = records::json_text(stored, records::JsonLayout::indented_ascii);
  if (platform::kLineEnd != "\n") boost::algorithm::replace_all(text, "\n", platform::kLineEnd);
  platform::write_file_atomically(config_path_, text);
}

}  // namespace trovella::config
