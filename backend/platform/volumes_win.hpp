// The Windows rule for the volume a path lies on, apart for its tests.
#ifndef TROVELLA_PLATFORM_VOLUMES_WIN_HPP
#define TROVELLA_PLATFORM_VOLUMES_WIN_HPP

#include <string>
#include <string_view>

namespace trovella::platform {

// The drive and root part of `path`: "D:\" for "D:\Films" and "D:/Films",
// "D:" for "D:Films", "\\server\share\" for a network path below a share,
// "\" for a path that starts with a separator but names no drive; empty for
// a relative path (and a network path without a share).
std::wstring volume_anchor(std::wstring_view path);

}  // namespace trovella::platform

#endif
