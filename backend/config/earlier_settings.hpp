// Earlier versions kept config.json beside the backend executable, in the
// extraction folder that cleaners of caches and temporary files empty; it
// now lives in the user's settings folder. This moves it there once.
#ifndef TROVELLA_CONFIG_EARLIER_SETTINGS_HPP
#define TROVELLA_CONFIG_EARLIER_SETTINGS_HPP

#include <filesystem>

namespace trovella::config {

// Moves `earlier_dir`/config.json to `dir`/config.json. When both exist, the
// one written last wins and the other is kept as `dir`/config.json.old. Each
// file is written whole (atomically) before the earlier one is removed, so
// a move that fails half-way loses nothing and is done again at the next
// start. Does nothing when there is no earlier file or both folders are the
// same. Logs what it did. Throws std::system_error.
void move_earlier_settings(const std::filesystem::path& earlier_dir, const std::filesystem::path& dir);

}  // namespace trovella::config

#endif
