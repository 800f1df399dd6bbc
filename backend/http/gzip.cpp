#include "http/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <stdexcept>

namespace trovella::http {

namespace {

// Large enough that zlib works in long runs, small enough to stay in cache
// and that a reader on another thread, which takes a piece only once it is
// full, is never far behind when the last comes.
constexpr std::size_t kPieceSize = 64 * 1024;

// Deflate packs at most this many bytes into one.
constexpr std::size_t kMostInflation = 1032;
// Room made at once, however much the data says it holds.
constexpr std::size_t kLargestFirstRoom = 64 * 1024 * 1024;

// Room for what `compressed` inflates to, made before inflating so that a
// large text is not grown and copied step by step: the size the last gzip
// member's trailer states (modulo 2^32), which nothing checks before the end,
// so no more than deflate can produce from that much data and no more than
// kLargestFirstRoom. Beyond that the text grows as it really comes.
std::size_t first_room(std::string_view compressed) {
  if (compressed.size() < 18) return 0;
  const auto* trailer = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 4);
  std::size_t stated =
      trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<std::size_t>(trailer[3]) << 24;
  return std::min({stated, compressed.size() * kMostInflation, kLargestFirstRoom});
}

}  // namespace

struct GzipInflater::Stream {
  Stream() {
    // 16 + MAX_WBITS: gzip framing only.
    if (inflateInit2(&z, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib: out of memory");
  }
  ~Stream() { inflateEnd(&z); }
  z_stream z{};
  bool in_member = false;  // a member has begun and not ended
  bool any_member = false;
};

GzipInflater::GzipInflater() : stream_(std::make_unique<Stream>()), buffer_(kPieceSize) {}

GzipInflater::~GzipInflater() = default;

void GzipInflater::write(std::string_view compressed, const Output& out) {
  z_stream& z = stream_->z;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  z.avail_in = static_cast<uInt>(compressed.size());
  // A full buffer may leave output behind in zlib even when the input is used up.
  bool full = false;
  while (z.avail_in > 0 || full) {
    if (!stream_->in_member) {
      if (stream_->any_member) inflateReset(&z);  // another member follows
      stream_->in_member = stream_->any_member = true;
    }
    z.next_out = reinterpret_cast<Bytef*>(buffer_.data());
    z.avail_out = static_cast<uInt>(buffer_.size());
    int status = inflate(&z, Z_NO_FLUSH);
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR)
      throw std::runtime_error(z.msg ? z.msg : "invalid gzip data");
    std::size_t produced = buffer_.size() - z.avail_out;
    if (produced > 0) out({buffer_.data(), produced});
    if (status == Z_STREAM_END) stream_->in_member = false;
    if (status == Z_BUF_ERROR) break;  // needs more input
    full = status == Z_OK && z.avail_out == 0;
  }
}

void GzipInflater::finish() const {
  if (stream_->in_member || !stream_->any_member) throw std::runtime_error("truncated gzip data");
}

std::string gunzip(std::string_view compressed) {
  std::string out;
  out.reserve(first_room(compressed));
  GzipInflater inflater;
  inflater.write(compressed, [&out](std::string_view piece) { out.append(piece); });
  inflater.finish();
  return out;
}

}  // namespace trovella::http
