// A fast non-cryptographic hash of a file's bytes (XXH3, 128 bits), fed piece
// by piece: what a verified copy compares between the bytes it read from the
// source and the bytes it reads back from the device. One object per thread.
#ifndef TROVELLA_SERVICES_CONTENT_HASH_HPP
#define TROVELLA_SERVICES_CONTENT_HASH_HPP

#include <cstdint>
#include <memory>
#include <string_view>
#include <utility>

namespace trovella::services {

class ContentHash {
 public:
  ContentHash();
  ContentHash(const ContentHash&) = delete;
  ContentHash& operator=(const ContentHash&) = delete;
  ~ContentHash();

  void add(std::string_view bytes);
  // The hash of every byte added so far.
  std::pair<std::uint64_t, std::uint64_t> digest() const;

 private:
  struct State;
  std::unique_ptr<State> state_;
};

}  // namespace trovella::services

#endif
