#include "platform/extraction_files.hpp"

#include "backend/platform/files.hpp"
#include "backend/platform/paths.hpp"

namespace trovella::shell::platform {

std::filesystem::path default_extraction_dir() {
  if (std::filesystem::path dir = trovella::platform::environment_path("TROVELLA_BACKEND_DIR"); !dir.empty())
    return std::filesystem::absolute(dir);
  return trovella::platform::backend_extraction_dir();
}

std::filesystem::path write_backend_program(const std::filesystem::path& dir,
                                            std::span<const std::byte> image) {
  std::filesystem::path program = dir / executable_file_name("backend");
  trovella::platform::write_file_atomically(
      program, {reinterpret_cast<const char*>(image.data()), image.size()},
      {.executable = true, .durable = false});
  return program;
}

}  // namespace trovella::shell::platform
