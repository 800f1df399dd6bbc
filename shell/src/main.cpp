#include "lib/shell_main.hpp"
#include "platform/window_system.hpp"

#include <cstdio>
#include <exception>

int main(int argc, char** argv) {
  std::shared_ptr<trovella::shell::Application> app;
  try {
    app = trovella::shell::platform::start_window_system(argc, argv);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "trovella: %s\n", error.what());
    return 1;
  }
  return trovella::shell::shell_main(std::move(app));
}
