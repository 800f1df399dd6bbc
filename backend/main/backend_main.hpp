// The backend's start-up: folders, log, routes, command line, listener.
#ifndef TROVELLA_MAIN_BACKEND_MAIN_HPP
#define TROVELLA_MAIN_BACKEND_MAIN_HPP

#include "state/embedded_ui.hpp"

#include <span>

namespace trovella::main {

// Runs the backend until it is stopped. Returns the process's exit status:
// 0 after -h or a stop by signal, 1 when it cannot start (log, address),
// 2 for a bad command line.
int backend_main(int argc, char** argv, std::span<const state::EmbeddedFile> ui_files);

}  // namespace trovella::main

#endif
