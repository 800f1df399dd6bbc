#include "lib/startup_watcher.hpp"

#include "lib/health_probe.hpp"
#include "lib/launch_messages.hpp"
#include "lib/main_window.hpp"
#include "lib/page_scripts.hpp"

#include <thread>

namespace trovella::shell {

namespace {

void show_failure_page(Window& window, std::string_view message) {
  window.evaluate_script(failure_page_script(message));
  window.show();
}

bool wait_until_ready(const LaunchSettings& settings, const std::atomic<bool>& window_closed) {
  auto start = std::chrono::steady_clock::now();
  // The first request goes out at once; an attempt begun just before the limit
  // runs to its own time-out.
  while (std::chrono::steady_clock::now() - start < settings.health_limit && !window_closed) {
    if (backend_answers_health(settings.port, settings.request_timeout)) return true;
    std::this_thread::sleep_for(settings.poll_pause);
  }
  return false;
}

}  // namespace

void watch_startup(const StartupWatch& watch) {
  std::shared_ptr<Window> window = watch.app->find_window(kMainWindow.label);
  if (!window) return;
  if (!watch.failure.empty()) {
    show_failure_page(*window, watch.failure);
    return;
  }
  bool ready = wait_until_ready(watch.settings, watch.state->window_closed);
  if (watch.state->window_closed) return;
  if (ready) {
    // The backend's root, where it serves the web UI.
    window->load("http://127.0.0.1:" + std::to_string(watch.settings.port));
    window->show();
  } else {
    show_failure_page(*window, not_ready_message(watch.settings.port));
  }
}

}  // namespace trovella::shell
