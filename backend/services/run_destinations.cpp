#include "services/run_destinations.hpp"

#include "platform/utf8_paths.hpp"

#include <algorithm>

namespace trovella::services {

namespace fs = std::filesystem;

namespace {

// As the system resolves it (links followed as far as the path exists),
// letter case folded where the system ignores it.
fs::path resolved(const fs::path& path) {
  std::error_code ec;
  fs::path absolute = fs::absolute(path, ec);
  if (ec) return path.lexically_normal();
  fs::path canonical = fs::weakly_canonical(absolute, ec);
  return platform::fold_name_case((ec ? absolute : canonical).lexically_normal());
}

bool lies_below(const fs::path& path, const fs::path& root) {
  auto root_end = std::mismatch(root.begin(), root.end(), path.begin(), path.end()).first;
  // A root that ends in a separator has an empty last element.
  return root_end == root.end() || (std::next(root_end) == root.end() && root_end->empty());
}

}  // namespace

RunDestinations::Registration::~Registration() {
  std::lock_guard lock(registry_->mutex_);
  registry_->runs_.erase(entry_);
}

RunDestinations::Registration RunDestinations::add(std::vector<std::string> folders) {
  std::lock_guard lock(mutex_);
  return {*this, runs_.insert(runs_.end(), std::move(folders))};
}

bool RunDestinations::writes_below(const fs::path& root) const {
  std::vector<std::string> folders;
  {
    std::lock_guard lock(mutex_);
    for (const auto& run : runs_) folders.insert(folders.end(), run.begin(), run.end());
  }
  fs::path resolved_root = resolved(root);
  return std::any_of(folders.begin(), folders.end(), [&](const std::string& folder) {
    return lies_below(resolved(platform::path_from_utf8(folder)), resolved_root);
  });
}

}  // namespace trovella::services
