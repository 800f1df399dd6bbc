// What the system's own file system does alike on every host, beneath the
// calls that differ (file_system_posix.cpp, file_system_win.cpp).
#ifndef TROVELLA_PLATFORM_HOST_FILE_SYSTEM_HPP
#define TROVELLA_PLATFORM_HOST_FILE_SYSTEM_HPP

#include "file_system.hpp"

namespace trovella::platform {

class HostFileSystem : public FileSystem {
 public:
  void create_folders(const std::filesystem::path& folder) override;
  std::vector<std::string> file_names(const std::filesystem::path& folder) override;
};

}  // namespace trovella::platform

#endif
