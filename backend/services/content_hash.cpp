#include "services/content_hash.hpp"

// Compiled into this file alone, so that nothing else links against the
// library (the header holds the whole implementation).
#define XXH_INLINE_ALL
#include <xxhash.h>

namespace trovella::services {

struct ContentHash::State {
  XXH3_state_t xxh3;
};

ContentHash::ContentHash() : state_(std::make_unique<State>()) {
  XXH3_128bits_reset(&state_->xxh3);
}

ContentHash::~ContentHash() = default;

void ContentHash::add(std::string_view bytes) {
  XXH3_128bits_update(&state_->xxh3, bytes.data(), bytes.size());
}

std::pair<std::uint64_t, std::uint64_t> ContentHash::digest() const {
  XXH128_hash_t hash = XXH3_128bits_digest(&state_->xxh3);
  return {hash.high64, hash.low64};
}

}  // namespace trovella::services
