#include "platform/peer_owner.hpp"

#include "platform/posix_fd.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <system_error>

namespace trovella::platform {

namespace {

// An endpoint as /proc/net/tcp writes it: the address as the kernel holds it
// (network order), printed as a native 32-bit number, then the port, in
// upper-case hex ("0100007F:1F90" for 127.0.0.1:8080 on a little-endian
// machine).
std::string tcp_key(const Ipv4Endpoint& endpoint) {
  std::uint32_t address = 0;
  std::memcpy(&address, endpoint.address.data(), sizeof address);
  return fmt::format("{:08X}:{:04X}", address, endpoint.port);
}

// The same for /proc/net/tcp6, where an IPv4 peer of a dual-stack socket
// appears as ::ffff:a.b.c.d.
std::string tcp6_key(const Ipv4Endpoint& endpoint) {
  std::uint32_t mapped = 0;
  constexpr std::uint8_t kMapped[4] = {0, 0, 0xFF, 0xFF};
  std::memcpy(&mapped, kMapped, sizeof mapped);
  return fmt::format("0000000000000000{:08X}{}", mapped, tcp_key(endpoint));
}

// The fields of one line of the table: local address, remote address, state
// and uid are the 2nd, 3rd, 4th and 8th.
std::optional<std::string_view> owner_in_line(std::string_view line, std::string_view local,
                                              std::string_view remote) {
  std::string_view fields[8];
  std::size_t count = 0;
  for (std::size_t at = 0; count < 8;) {
    at = line.find_first_not_of(' ', at);
    if (at == std::string_view::npos) return std::nullopt;
    std::size_t end = std::min(line.find(' ', at), line.size());
    fields[count++] = line.substr(at, end - at);
    at = end;
  }
  constexpr std::string_view kTimeWait = "06";  // a closed connection's remains, owned by no one
  if (fields[1] != local || fields[2] != remote || fields[3] == kTimeWait) return std::nullopt;
  return fields[7];
}

// The uid of the socket `local` → `remote` in the table at `path`; nothing
// when it is not there. Reads no further than the line it needs: the kernel
// writes the table as it is read.
std::optional<std::string> find_owner(const char* path, std::string_view local, std::string_view remote) {
  posix::Fd fd(::open(path, O_RDONLY | O_CLOEXEC));
  if (fd.get() < 0) {
    if (errno == ENOENT) return std::nullopt;  // no IPv6 in this system
    throw std::system_error(errno, std::generic_category(), path);
  }
  char buffer[16 * 1024];
  std::string pending;  // a line cut by the end of a read
  for (;;) {
    ssize_t n = ::read(fd.get(), buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw std::system_error(errno, std::generic_category(), path);
    if (n == 0) return std::nullopt;
    std::string_view text(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = text.find('\n')) != std::string_view::npos; text.remove_prefix(end + 1)) {
      std::string_view line = text.substr(0, end);
      if (!pending.empty()) {
        pending.append(line);
        line = pending;
      }
      if (auto uid = owner_in_line(line, local, remote)) return std::string(*uid);
      pending.clear();
    }
    pending.append(text);
  }
}

}  // namespace

PeerOwner loopback_peer_owner(const Ipv4Endpoint& ours, const Ipv4Endpoint& peer) {
  std::optional<std::string> uid = find_owner("/proc/net/tcp", tcp_key(peer), tcp_key(ours));
  if (!uid) uid = find_owner("/proc/net/tcp6", tcp6_key(peer), tcp6_key(ours));
  if (!uid) return {false, "unknown"};
  return {*uid == std::to_string(::geteuid()), "uid " + *uid};
}

}  // namespace trovella::platform
