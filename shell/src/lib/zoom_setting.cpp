/*
 * Keeps the page's zoom as one number in a small JSON file, falling back to a default when reading
 * or writing throws.
 */
#include "lib/zoom_setting.hpp"

#include "backend/platform/files.hpp"
#include "backend/platform/paths.hpp"
#include "platform/zoom_steps.hpp"

#include <boost/json/parse.hpp>
#include <boost/json/value.hpp>
#include <fmt/format.h>

#include <algorithm>
#include <cmath>

namespace trovella::shell {

std::filesystem::path ZoomSetting::default_file() {
  try {
    return trovella::platform::user_settings_dir() / "window.json";
  } catch (const std::exception&) {
    // save() takes this empty path as the sign to write nothing.
    return {};
  }
}

double ZoomSetting::load() const {
  try {
    boost::json::value kept = boost::json::parse(trovella::platform::read_file(file_));
    const boost::json::value& zoom = kept.at("zoom");
    // Accepts whole numbers too, as save() writes 1.0 as "1"; a string throws and so loads as 1.
    double factor = zoom.to_number<double>();
    // Comes before the clamp, which would turn infinity into the largest step.
    if (!std::isfinite(factor)) return 1;
    return std::clamp(factor, platform::kZoomSteps.front(), platform::kZoomSteps.back());
  } catch (const std::exception&) {
    return 1;
  }
}

void ZoomSetting::save(double zoom) const {
  if (file_.empty()) return;
  try {
    // The folder may not exist before the first save.
    std::filesystem::create_directories(file_.parent_path());
    // A number as people write it ("1.25"), which Boost.JSON would not.
    trovella::platform::write_file_atomically(file_, fmt::format("{{\"zoom\": {}}}\n", zoom));
  } catch (const std::exception&) {
    // Kept next time, if it can be then.
  }
}

}  // namespace trovella::shell
