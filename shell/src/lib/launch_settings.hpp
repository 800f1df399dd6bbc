// The fixed figures of the launch. Tests may shorten the waits and pick
// another port; the product always uses the defaults.
#ifndef TROVELLA_SHELL_LIB_LAUNCH_SETTINGS_HPP
#define TROVELLA_SHELL_LIB_LAUNCH_SETTINGS_HPP

#include <chrono>
#include <cstdint>
#include <filesystem>

namespace trovella::shell {

struct LaunchSettings {
  // Where the backend is written; empty for the user's folder
  // (platform::default_extraction_dir()).
  std::filesystem::path extraction_dir;
  // The folder the backend keeps its settings and log in ("--data-dir");
  // empty: none is named, and the backend keeps them beside itself.
  std::filesystem::path data_dir;
  std::uint16_t port = 7842;
  std::chrono::milliseconds health_limit{10'000};
  // Short: the backend is ready within tens of milliseconds, and an attempt
  // before it listens is refused at once, at no cost.
  std::chrono::milliseconds poll_pause{20};
  std::chrono::milliseconds request_timeout{1'000};
};

// The user's settings folder (~/.config/trovella, %APPDATA%\Trovella), or
// empty when it is not known: the backend then keeps its settings beside
// itself.
std::filesystem::path default_data_dir();

}  // namespace trovella::shell

#endif
