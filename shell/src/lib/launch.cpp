#include "lib/launch.hpp"

#include "lib/launch_messages.hpp"
#include "lib/startup_watcher.hpp"
#include "platform/extraction_files.hpp"
#include "platform/files.hpp"
#include "platform/paths.hpp"
#include "platform/utf8_paths.hpp"

#include <string>
#include <thread>
#include <vector>

namespace trovella::shell {

std::filesystem::path default_extraction_dir() {
  if (std::filesystem::path dir = trovella::platform::environment_path("TROVELLA_BACKEND_DIR"); !dir.empty())
    return std::filesystem::absolute(dir);
  return trovella::platform::backend_extraction_dir();
}

std::filesystem::path default_data_dir() {
  try {
    return trovella::platform::user_settings_dir();
  } catch (const std::exception&) {
    return {};
  }
}

void run_detached(std::function<void()> work) { std::thread(std::move(work)).detach(); }

void launch_backend(std::shared_ptr<Application> app, std::shared_ptr<ShellState> state,
                    const LaunchSettings& settings, std::span<const std::byte> backend_image,
                    const std::function<void(std::function<void()>)>& start_thread) {
  StartupWatch watch{.app = std::move(app), .state = state, .settings = settings};
  std::filesystem::path program;
  try {
    std::filesystem::path dir =
        settings.extraction_dir.empty() ? default_extraction_dir() : settings.extraction_dir;
    platform::create_private_folder(dir);
    program = dir / platform::executable_file_name("backend");
    // Written at every start, whatever an earlier file of that name holds, and
    // put in its place whole: a backend still running from the earlier file
    // (or one that is still being started) keeps that one.
    trovella::platform::write_file_atomically(
        program, {reinterpret_cast<const char*>(backend_image.data()), backend_image.size()},
        {.executable = true, .durable = false});
  } catch (const std::exception& error) {
    watch.failure = extraction_failed_message(error);
  }

  if (watch.failure.empty()) {
    try {
      std::vector<std::string> args{"--port", std::to_string(settings.port)};
      if (!settings.data_dir.empty())
        args.insert(args.end(), {"--data-dir", trovella::platform::utf8_from_path(settings.data_dir)});
      std::lock_guard lock(state->backend_lock);
      state->backend = platform::start_child_process(program, args);
    } catch (const std::exception& error) {
      watch.failure = launch_failed_message(program, error);
    }
  }
  start_thread([watch = std::move(watch)] { watch_startup(watch); });
}

}  // namespace trovella::shell
