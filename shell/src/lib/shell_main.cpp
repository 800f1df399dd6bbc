#include "lib/shell_main.hpp"

#include "lib/embedded_backend.hpp"
#include "lib/launch.hpp"
#include "lib/window_destroyed.hpp"

namespace trovella::shell {

int shell_main(std::shared_ptr<Application> app) {
  auto state = std::make_shared<ShellState>();
  app->create_window(kMainWindow, [state] { on_window_destroyed(*state); });
  launch_backend(app, state, LaunchSettings{}, embedded_backend_image());
  app->run();
  return 0;
}

}  // namespace trovella::shell
