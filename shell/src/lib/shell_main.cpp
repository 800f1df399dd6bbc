#include "lib/shell_main.hpp"

#include "lib/embedded_backend.hpp"
#include "lib/launch.hpp"
#include "lib/main_window.hpp"
#include "lib/page_bridge.hpp"
#include "lib/window_destroyed.hpp"
#include "lib/zoom_setting.hpp"
#include "platform/extraction_files.hpp"
#include "platform/single_instance.hpp"
#include "platform/window_system.hpp"

#include <cstdio>
#include <exception>

namespace trovella::shell {

namespace {

using namespace std::chrono_literals;

// The backend folder, created, or empty when it cannot be had: the launch
// meets the same failure and shows it on the failure page.
std::filesystem::path private_extraction_folder() {
  try {
    std::filesystem::path dir = platform::default_extraction_dir();
    platform::create_private_folder(dir);
    return dir;
  } catch (const std::exception&) {
    return {};
  }
}

int show_running_instance(const std::filesystem::path& dir) {
  try {
    // Long enough for an instance that is itself still starting.
    platform::ask_running_instance(dir, platform::take_activation_token(), 5s);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trovella: %s\n", error.what());
    return 1;
  }
}

}  // namespace

int shell_main(int argc, char** argv) {
  LaunchSettings settings{.extraction_dir = private_extraction_folder(), .data_dir = default_data_dir()};
  std::unique_ptr<platform::InstanceLock> instance;
  if (!settings.extraction_dir.empty()) {
    try {
      instance = platform::lock_instance(settings.extraction_dir);
      if (!instance) return show_running_instance(settings.extraction_dir);
    } catch (const std::exception& error) {
      std::fprintf(stderr, "trovella: starting without the guard against a second instance: %s\n",
                   error.what());
    }
  }

  // First: the backend is ready before the window system and the web view
  // are, which then load its page at once.
  auto state = std::make_shared<ShellState>();
  std::string failure = start_backend(*state, settings, embedded_backend_image());
  std::shared_ptr<Application> app;
  try {
    app = platform::start_window_system(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trovella: %s\n", error.what());
    on_window_destroyed(*state);
    return 1;
  }
  auto bridge = std::make_shared<PageBridge>(app, kMainWindow.label);
  ZoomSetting zoom(ZoomSetting::default_file());
  WindowSettings window = kMainWindow;
  window.zoom = zoom.load();
  app->create_window(window, {.destroyed = [state] { on_window_destroyed(*state); },
                              .page_message = [bridge](std::string_view text) { bridge->on_page_message(text); },
                              .page_changed = [bridge] { bridge->on_page_changed(); },
                              .close_requested = [bridge] { return bridge->on_close_requested(); },
                              .zoom_changed = [zoom](double factor) { zoom.save(factor); }});
  if (instance) {
    instance->answer_requests([app](const std::string& activation_token) {
      if (std::shared_ptr<Window> window = app->find_window(kMainWindow.label))
        window->raise(activation_token);
    });
  }
  watch_backend(app, state, settings, std::move(failure));
  app->run();
  return 0;
}

}  // namespace trovella::shell
