// The page's zoom, kept across starts in the user's settings folder (not in
// the web view's storage, which belongs to the page).
#ifndef TROVELLA_SHELL_LIB_ZOOM_SETTING_HPP
#define TROVELLA_SHELL_LIB_ZOOM_SETTING_HPP

#include <filesystem>

namespace trovella::shell {

// The file is a JSON object {"zoom": factor}.
class ZoomSetting {
 public:
  explicit ZoomSetting(std::filesystem::path file) : file_(std::move(file)) {}
  // "window.json" in the user's settings folder ($XDG_CONFIG_HOME/trovella,
  // %APPDATA%\Trovella); empty when that is not known.
  static std::filesystem::path default_file();

  // 1 (100 %) when nothing usable is kept; else the factor kept, within the
  // range the window offers.
  double load() const;
  // Best effort: a zoom that cannot be kept is only lost.
  void save(double zoom) const;

 private:
  std::filesystem::path file_;
};

}  // namespace trovella::shell

#endif
