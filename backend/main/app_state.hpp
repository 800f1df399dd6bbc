// What the routes share for the whole run of the backend.
#ifndef TROVELLA_MAIN_APP_STATE_HPP
#define TROVELLA_MAIN_APP_STATE_HPP

#include "config/config_store.hpp"
#include "main/embedded_ui.hpp"
#include "services/copy_service.hpp"

#include <span>

namespace trovella {

struct AppState {
  config::ConfigStore& config_store;
  // The web UI's built files; empty when the backend carries no UI.
  std::span<const EmbeddedFile> ui_files;
  services::CopyService& copy_service;
};

}  // namespace trovella

#endif
