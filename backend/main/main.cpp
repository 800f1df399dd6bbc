/*
 * Tunes the memory allocator first, then returns the backend's exit status.
 */
#include "main/backend_main.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  trovella::platform::tune_memory_allocator(argv);
  return trovella::main::backend_main(argc, argv, trovella::state::embedded_ui_files());
}
