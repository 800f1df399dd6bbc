/*
 * Gets the backend running and reports the outcome as a string: empty on success, otherwise the
 * text for the failure page. start_backend needs no window, so it can run first; watch_backend
 * takes the string later and passes it, with the shared state and the settings, to the watcher on
 * its own thread.
 */
#include "lib/launch.hpp"

#include "backend/platform/paths.hpp"
#include "backend/platform/utf8_paths.hpp"
#include "lib/launch_messages.hpp"
#include "lib/startup_watcher.hpp"
#include "platform/extraction_files.hpp"

#include <string>
#include <thread>
#include <vector>

namespace trovella::shell {

std::filesystem::path default_data_dir() {
  try {
    return trovella::platform::user_settings_dir();
  } catch (const std::exception&) {
    // start_backend reads an empty path as "leave out --data-dir".
    return {};
  }
}

void run_detached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

std::string start_backend(ShellState& state, const LaunchSettings& settings,
                          std::span<const std::byte> backend_image) {
  std::filesystem::path program;
  try {
    std::filesystem::path dir =
        settings.extraction_dir.empty() ? platform::default_extraction_dir() : settings.extraction_dir;
    platform::create_private_folder(dir);
    // Written at every start, whatever an earlier file of that name holds.
    program = platform::write_backend_program(dir, backend_image);
  } catch (const std::exception& error) {
    // Returns before state.backend is touched, so the slot stays as it was.
    return extraction_failed_message(error);
  }
  // A try block of its own: from here on the program's path is known, and the message can name it.
  try {
    std::vector<std::string> args{"--port", std::to_string(settings.port)};
    if (!settings.data_dir.empty())
      args.insert(args.end(), {"--data-dir", trovella::platform::utf8_from_path(settings.data_dir)});
    // Held over the start and the assignment, so another holder of backend_lock never sees a
    // half-filled entry. If the start throws, nothing is assigned.
    std::lock_guard lock(state.backend_lock);
    state.backend = platform::start_child_process(program, args);
  } catch (const std::exception& error) {
    return launch_failed_message(program, error);
  }
  return {};
}

void watch_backend(std::shared_ptr<Application> app, std::shared_ptr<ShellState> state,
                   const LaunchSettings& settings, std::string failure,
                   const std::function<void(std::function<void()>)>& start_thread) {
  StartupWatch watch{.app = std::move(app), .state = std::move(state), .settings = settings,
                     .failure = std::move(failure)};
  // The closure owns its shares of the app and the state. std::function needs a copyable closure,
  // so StartupWatch has to stay copyable.
  start_thread([watch = std::move(watch)] { watch_startup(watch); });
}

void launch_backend(std::shared_ptr<Application> app, std::shared_ptr<ShellState> state,
                    const LaunchSettings& settings, std::span<const std::byte> backend_image,
                    const std::function<void(std::function<void()>)>& start_thread) {
  std::string failure = start_backend(*state, settings, backend_image);
  watch_backend(std::move(app), std::move(state), settings, std::move(failure), start_thread);
}

}  // namespace trovella::shell
