/*
 * Gives a test a folder with a random name and clears it away afterwards, with helpers for files
 * and for paths as UTF-8 text.
 */
#include "testing/temp_dir.hpp"

#include "platform/files.hpp"
#include "platform/utf8_paths.hpp"

#include <fmt/format.h>

#include <fstream>
#include <random>
#include <stdexcept>
#include <string>

namespace trovella::testing {

TempDir::TempDir() {
  std::random_device random;
  std::filesystem::path base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    // The number is padded to eight hex digits: 42 gives "trovella-test-0000002a". A name already
    // taken leads to another draw, so two tests do not share a folder.
    std::filesystem::path candidate = base / fmt::format("trovella-test-{:08x}", random());
    // False when the name is taken.
    if (std::filesystem::create_directory(candidate)) {
      path_ = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TempDir::~TempDir() {
  // Errors are dropped, as a destructor must not throw. Each folder gets its owner's rights back
  // before the iterator steps into it: both listing a folder and removing its entries need them.
  std::error_code ignored;
  // Tests may leave folders without write access behind.
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored))
    if (it->is_directory(ignored)) std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::filesystem::path TempDir::operator/(std::string_view name) const {
  return path_ / platform::path_from_utf8(name);
}

void write_file(const std::filesystem::path& path, std::string_view content) {
  // A bare file name has no parent, and create_directories would be given an empty path.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  // A failed open shows up here too, since writing to a stream that is not open sets its error
  // state.
  if (!out) throw std::runtime_error("cannot write " + platform::utf8_from_path(path));
}

std::string read_file(const std::filesystem::path& path) { return platform::read_file(path); }

std::string utf8(const std::filesystem::path& path) { return platform::utf8_from_path(path); }

}  // namespace trovella::testing
