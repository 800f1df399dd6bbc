#include "main/backend_main.hpp"

int main(int argc, char** argv) {
  return trovella::main::backend_main(argc, argv, trovella::state::embedded_ui_files());
}
