#include "http/gzip.hpp"

#include <zlib.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace trovella::http {

namespace {

// The size the data had before compression, as the last gzip member's
// trailer gives it (modulo 2^32); a start for the output buffer, no promise.
std::size_t stated_size(std::string_view compressed) {
  if (compressed.size() < 18) return 0;
  const auto* trailer = reinterpret_cast<const unsigned char*>(compressed.data() + compressed.size() - 4);
  return trailer[0] | trailer[1] << 8 | trailer[2] << 16 | static_cast<std::size_t>(trailer[3]) << 24;
}

}  // namespace

std::string gunzip(std::string_view compressed) {
  z_stream stream{};
  // 16 + MAX_WBITS: gzip framing only.
  if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK) throw std::runtime_error("zlib: out of memory");
  std::unique_ptr<z_stream, decltype(&inflateEnd)> owner(&stream, &inflateEnd);

  // Inflated straight into the result, which grows rarely: touching fresh
  // memory again and again is what makes a large answer slow.
  std::string out(std::clamp<std::size_t>(stated_size(compressed), 64 * 1024, 1024 * 1024 * 1024), '\0');
  std::size_t produced = 0;
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
  stream.avail_in = static_cast<uInt>(compressed.size());
  for (;;) {
    if (produced == out.size()) out.resize(out.size() * 2);
    std::size_t room = std::min<std::size_t>(out.size() - produced, 1u << 30);
    stream.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
    stream.avail_out = static_cast<uInt>(room);
    int status = inflate(&stream, Z_NO_FLUSH);
    produced += room - stream.avail_out;
    if (status == Z_STREAM_END) {
      if (stream.avail_in == 0) break;
      inflateReset(&stream);  // another gzip member follows
      continue;
    }
    if (status == Z_BUF_ERROR && stream.avail_in == 0) throw std::runtime_error("truncated gzip data");
    if (status != Z_OK && status != Z_BUF_ERROR)
      throw std::runtime_error(stream.msg ? stream.msg : "invalid gzip data");
  }
  out.resize(produced);
  return out;
}

}  // namespace trovella::http
