// The zoom factors the window steps through with Ctrl+plus and Ctrl+minus,
// those of the common browsers.
#ifndef TROVELLA_SHELL_PLATFORM_ZOOM_STEPS_HPP
#define TROVELLA_SHELL_PLATFORM_ZOOM_STEPS_HPP

#include <algorithm>
#include <array>

namespace trovella::shell::platform {

inline constexpr std::array<double, 13> kZoomSteps = {0.5,  0.67, 0.75, 0.8, 0.9, 1.0, 1.1,
                                                      1.25, 1.5,  1.75, 2.0, 2.5, 3.0};

// The next step above `zoom` (`steps` 1) or below it (-1); `zoom` itself at
// the end of the range.
inline double next_zoom(double zoom, int steps) {
  constexpr double kSame = 0.005;
  if (steps > 0) {
    auto above = std::find_if(kZoomSteps.begin(), kZoomSteps.end(), [&](double step) { return step > zoom + kSame; });
    return above == kZoomSteps.end() ? kZoomSteps.back() : *above;
  }
  auto below = std::find_if(kZoomSteps.rbegin(), kZoomSteps.rend(), [&](double step) { return step < zoom - kSame; });
  return below == kZoomSteps.rend() ? kZoomSteps.front() : *below;
}

}  // namespace trovella::shell::platform

#endif
