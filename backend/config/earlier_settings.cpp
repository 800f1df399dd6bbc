/*
 * Carries a config.json from one folder to another by writing the copy first and deleting the
 * source last. Which text ends up current depends on whether the target exists, whether both texts
 * are equal, and then on the write times. An exception on the way skips the deletion, so the next
 * call finds the source again.
 */
#include "config/earlier_settings.hpp"

#include "log/log.hpp"
#include "platform/files.hpp"
#include "platform/utf8_paths.hpp"

namespace trovella::config {

namespace {

constexpr std::string_view kFileName = "config.json";
constexpr std::string_view kKeptName = "config.json.old";

}  // namespace

void move_earlier_settings(const std::filesystem::path& earlier_dir, const std::filesystem::path& dir) {
  const std::filesystem::path earlier = earlier_dir / kFileName, current = dir / kFileName;
  std::error_code ec;
  // Within one folder both paths name the same file, the texts would compare equal, and the
  // removal at the end would delete the only settings.
  if (!std::filesystem::exists(earlier) || std::filesystem::equivalent(earlier_dir, dir, ec)) return;

  std::string earlier_text = platform::read_file(earlier);
  auto logger = log::get("main");
  if (!std::filesystem::exists(current)) {
    platform::write_file_atomically(current, earlier_text);
    logger->info("Moved the settings from {} to {}", platform::utf8_from_path(earlier),
                 platform::utf8_from_path(current));
  } else if (std::string current_text = platform::read_file(current); current_text == earlier_text) {
    // Left by a move whose last step failed.
  } else if (std::filesystem::last_write_time(earlier) > std::filesystem::last_write_time(current)) {
    // The current text is saved under the kept name before it is overwritten, so a failure between
    // the two writes loses neither.
    platform::write_file_atomically(dir / kKeptName, current_text);
    platform::write_file_atomically(current, earlier_text);
    logger->info("Moved the settings from {} to {}, which were older and are kept as {}",
                 platform::utf8_from_path(earlier), platform::utf8_from_path(current), kKeptName);
  } else {
    platform::write_file_atomically(dir / kKeptName, earlier_text);
    logger->info("Kept the settings in {}; the older ones in {} are kept beside them as {}",
                 platform::utf8_from_path(current), platform::utf8_from_path(earlier), kKeptName);
  }
  std::filesystem::remove(earlier);
}

}  // namespace trovella::config
