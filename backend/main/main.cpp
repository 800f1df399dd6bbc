#include "main/backend_main.hpp"
#include "platform/process.hpp"

int main(int argc, char** argv) {
  trovella::platform::prefer_huge_pages(argv);
  return trovella::main::backend_main(argc, argv, trovella::state::embedded_ui_files());
}
