#include "testing/fat_mount.hpp"

namespace trovella::testing {

// Wine mounts nothing: tests that need a FAT drive of their own skip (on
// Windows the record of a partial copy is always in its side file, which
// the other tests cover).
FatMount::FatMount(Kind, std::filesystem::path at, std::size_t) : path_(std::move(at)) {
  std::filesystem::create_directories(path_);
  why_not_ = "a FAT image cannot be mounted under Wine";
}

FatMount::~FatMount() = default;

}  // namespace trovella::testing
