#include "services/video_files.hpp"

#include "services/text_case.hpp"

#include <algorithm>

namespace trovella::storage {

namespace fs = std::filesystem;

namespace {

void walk(Folder& folder, const std::function<void(const Folder&)>& visit) {
  std::error_code ec;
  fs::directory_iterator it(folder.path, ec);
  if (ec) return;
  std::vector<std::string> subfolders;
  for (; it != fs::directory_iterator(); it.increment(ec)) {
    if (ec) return;
    std::string name = it->path().filename().string();
    std::error_code type_ec;
    if (!it->is_directory(type_ec))
      folder.file_names.push_back(std::move(name));
    else if (!it->is_symlink(type_ec))
      subfolders.push_back(std::move(name));
  }
  if (ec) return;
  visit(folder);
  for (std::string& name : subfolders) {
    Folder subfolder{folder.path / name, folder.names_from_root, {}};
    subfolder.names_from_root.push_back(std::move(name));
    walk(subfolder, visit);
  }
}

}  // namespace

bool is_video_file(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || name.find_first_not_of('.') >= dot) return false;
  std::string extension = lower_ascii(name.substr(dot));
  return std::find(VIDEO_EXTENSIONS.begin(), VIDEO_EXTENSIONS.end(), extension) !=
         VIDEO_EXTENSIONS.end();
}

void walk_folders(const fs::path& root, const std::function<void(const Folder&)>& visit) {
  Folder top{root, {}, {}};
  walk(top, visit);
}

}  // namespace trovella::storage
