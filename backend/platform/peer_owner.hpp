// Who runs the program at the other end of a loopback TCP connection, so
// that the backend serves the user who started it and no other account of
// the same machine.
#ifndef TROVELLA_PLATFORM_PEER_OWNER_HPP
#define TROVELLA_PLATFORM_PEER_OWNER_HPP

#include <array>
#include <cstdint>
#include <string>

namespace trovella::platform {

// An IPv4 address (its four bytes in network order) and port.
struct Ipv4Endpoint {
  std::array<std::uint8_t, 4> address{};
  std::uint16_t port = 0;
};

struct PeerOwner {
  bool current_user = false;  // the peer's socket is the current user's
  std::string description;    // who owns it, for the log ("uid 1001", "unknown")
};

// Whether the owner is known as soon as a connection is accepted (Linux).
// Where it is not, it is asked once the first request has come: Wine keeps a
// client's socket in its own server process until the client first uses it
// and names no owner before; Windows, which would, lists every connection
// of the machine for each lookup.
extern const bool kPeerOwnerKnownAtAccept;

// The owner of the socket at the other end of the connection between our
// socket `ours` and `peer`, both on this machine. A peer that cannot be found
// counts as another user's ("unknown"). Throws std::system_error when the
// system's table of connections cannot be read (out of descriptors, say).
PeerOwner loopback_peer_owner(const Ipv4Endpoint& ours, const Ipv4Endpoint& peer);

}  // namespace trovella::platform

#endif
