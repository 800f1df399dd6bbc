// The web UI's built files (index.html and assets/), carried in the
// executable and generated at build time.
#ifndef TROVELLA_STATE_EMBEDDED_UI_HPP
#define TROVELLA_STATE_EMBEDDED_UI_HPP

#include <cstdint>
#include <span>
#include <string_view>

namespace trovella::state {

struct EmbeddedFile {
  std::string_view name;     // path below the UI folder, such as "assets/index-4f2a.js"
  std::string_view content;
  std::int64_t modified;     // seconds since 1970, UTC
  std::string_view etag;     // quoted entity tag derived from the content
};

std::span<const EmbeddedFile> embedded_ui_files();

}  // namespace trovella::state

#endif
