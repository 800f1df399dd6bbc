#include "platform/peer_owner.hpp"

#include "platform/posix_fd.hpp"

#include <fmt/format.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <mutex>
#include <optional>
#include <string_view>
#include <system_error>

namespace trovella::platform {

const bool kPeerOwnerKnownAtAccept = true;

namespace {

bool out_of_descriptors(int error) { return error == EMFILE || error == ENFILE; }

// An address of a socket the kernel describes, as IPv4 in network order: an
// IPv6 socket's is ::ffff:a.b.c.d; any other IPv6 address gives 0, which
// 127.0.0.0/8 never is.
std::uint32_t ipv4_address(std::uint8_t family, const std::uint32_t (&address)[4]) {
  if (family == AF_INET) return address[0];
  bool mapped = address[0] == 0 && address[1] == 0 && address[2] == htonl(0xFFFF);
  return mapped ? address[3] : 0;
}

// The netlink socket of every lookup, opened at the first: a lookup then
// takes no descriptor of its own, which a backend out of descriptors could
// not get. Lookups of several threads take turns.
struct DiagSocket {
  std::mutex turn;
  posix::Fd fd;
  std::uint32_t sequence = 0;
};

DiagSocket& diag_socket() {
  static DiagSocket socket;
  return socket;
}

// The kernel's socket diagnostics (NETLINK_SOCK_DIAG) look up one TCP socket
// by its four-tuple and name its owner: a few microseconds, where reading the
// tables of /proc grows with every connection on the machine. The socket
// sought is the peer's: its source is the peer's address and port, its
// destination ours. An IPv4 lookup also finds a dual-stack IPv6 socket
// connected to ::ffff:127.0.0.1. Nothing when the kernel cannot be asked
// (netlink refused, say, in a sandbox) or knows no live socket of that
// tuple, which it also answers when its TCP diagnostics are not loaded: the
// tables of /proc then decide. Throws std::system_error when out of
// descriptors before the first lookup.
std::optional<std::uint32_t> diag_owner(const Ipv4Endpoint& ours, const Ipv4Endpoint& peer) {
  DiagSocket& diag = diag_socket();
  std::lock_guard lock(diag.turn);
  if (diag.fd.get() < 0) {
    diag.fd = posix::Fd(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (diag.fd.get() < 0) {
      if (out_of_descriptors(errno)) throw std::system_error(errno, std::generic_category(), "netlink socket");
      return std::nullopt;
    }
  }
  struct Request {
    nlmsghdr header;
    inet_diag_req_v2 body;
  } request{};
  request.header.nlmsg_len = sizeof request;
  request.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
  request.header.nlmsg_flags = NLM_F_REQUEST;  // one socket, no dump
  request.header.nlmsg_seq = ++diag.sequence;
  request.body.sdiag_family = AF_INET;
  request.body.sdiag_protocol = IPPROTO_TCP;
  request.body.idiag_states = ~0u;
  request.body.id.idiag_sport = htons(peer.port);
  request.body.id.idiag_dport = htons(ours.port);
  std::memcpy(request.body.id.idiag_src, peer.address.data(), peer.address.size());
  std::memcpy(request.body.id.idiag_dst, ours.address.data(), ours.address.size());
  request.body.id.idiag_cookie[0] = request.body.id.idiag_cookie[1] = INET_DIAG_NOCOOKIE;
  sockaddr_nl kernel{};
  kernel.nl_family = AF_NETLINK;
  if (::sendto(diag.fd.get(), &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel),
               sizeof kernel) != static_cast<ssize_t>(sizeof request))
    return std::nullopt;

  // The kernel answers while it takes the request: the answer is there, and
  // the event loop never waits for it. Every answer waiting is read, so that
  // none is left for the next lookup.
  std::optional<std::uint32_t> owner;
  alignas(nlmsghdr) char answer[8192];
  for (ssize_t size; (size = ::recv(diag.fd.get(), answer, sizeof answer, MSG_DONTWAIT)) > 0;) {
    auto length = static_cast<unsigned>(size);
    for (auto* header = reinterpret_cast<const nlmsghdr*>(answer); NLMSG_OK(header, length);
         header = NLMSG_NEXT(header, length)) {
      if (header->nlmsg_seq != request.header.nlmsg_seq || header->nlmsg_type != SOCK_DIAG_BY_FAMILY ||
          header->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
        continue;  // an error (no such socket) or what is not ours to read
      const auto* found = static_cast<const inet_diag_msg*>(NLMSG_DATA(header));
      // Only the connection itself: neither its remains after a close (owned
      // by no one) nor a listener that the kernel would offer in its place.
      bool same_tuple = found->id.idiag_sport == request.body.id.idiag_sport &&
                        found->id.idiag_dport == request.body.id.idiag_dport &&
                        ipv4_address(found->idiag_family, found->id.idiag_src) == request.body.id.idiag_src[0] &&
                        ipv4_address(found->idiag_family, found->id.idiag_dst) == request.body.id.idiag_dst[0];
      if (same_tuple && found->idiag_state != TCP_TIME_WAIT && found->idiag_state != TCP_LISTEN)
        owner = found->idiag_uid;
    }
  }
  return owner;
}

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
  if (std::optional<std::uint32_t> uid = diag_owner(ours, peer))
    return {*uid == ::geteuid(), fmt::format("uid {}", *uid)};
  std::optional<std::string> uid = find_owner("/proc/net/tcp", tcp_key(peer), tcp_key(ours));
  if (!uid) uid = find_owner("/proc/net/tcp6", tcp6_key(peer), tcp6_key(ours));
  if (!uid) return {false, "unknown"};
  return {*uid == std::to_string(::geteuid()), "uid " + *uid};
}

}  // namespace trovella::platform
