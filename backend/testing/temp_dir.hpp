// A fresh folder under the system's temporary folder, removed with its
// content when the object goes.
#ifndef TROVELLA_TESTING_TEMP_DIR_HPP
#define TROVELLA_TESTING_TEMP_DIR_HPP

#include <filesystem>
#include <string_view>

namespace trovella::testing {

class TempDir {
 public:
  TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir();

  const std::filesystem::path& path() const { return path_; }
  // `name` is UTF-8 text.
  std::filesystem::path operator/(std::string_view name) const;

 private:
  std::filesystem::path path_;
};

// Writes `content` to `path`, creating its folders.
void write_file(const std::filesystem::path& path, std::string_view content);
std::string read_file(const std::filesystem::path& path);

// A path as the backend's text (UTF-8), for requests and expectations.
std::string utf8(const std::filesystem::path& path);

}  // namespace trovella::testing

#endif
