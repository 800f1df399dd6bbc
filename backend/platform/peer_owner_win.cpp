/*
 * Names the account behind a loopback connection in three steps: the system's table of TCP
 * connections gives the process at the other end, its token gives the account, and that is
 * compared with the backend's own. A step that fails yields an owner that is not the current user,
 * except that an unreadable table throws.
 */
#include "platform/peer_owner.hpp"

#include <winsock2.h>

#include <iphlpapi.h>
#include <sddl.h>

#include "platform/system_error_category.hpp"
#include "platform/windows_handle.hpp"

#include <fmt/format.h>

#include <cstring>
#include <memory>
#include <optional>
#include <system_error>
#include <vector>

namespace trovella::platform {

const bool kPeerOwnerKnownAtAccept = false;

namespace {

bool is(const Ipv4Endpoint& endpoint, DWORD address, DWORD port) {
  DWORD ours = 0;
  // The table holds addresses in network order, as the endpoint does, so the bytes are copied
  // without swapping.
  std::memcpy(&ours, endpoint.address.data(), sizeof ours);
  // The port is in network order in the low 16 bits; the rest is undefined.
  return address == ours && (port & 0xFFFF) == ::htons(endpoint.port);
}

// The process that holds the connection `local` → `remote`; nothing when the
// system's table has no such connection.
std::optional<DWORD> owning_process(const Ipv4Endpoint& local, const Ipv4Endpoint& remote) {
  std::vector<std::byte> buffer(16 * 1024);
  for (;;) {
    auto size = static_cast<ULONG>(buffer.size());
    DWORD result = ::GetExtendedTcpTable(buffer.data(), &size, FALSE, AF_INET,
                                         TCP_TABLE_OWNER_PID_CONNECTIONS, 0);
    if (result == NO_ERROR) break;
    if (result != ERROR_INSUFFICIENT_BUFFER)
      throw std::system_error(static_cast<int>(result), platform::system_error_category(),
                              "cannot read the table of connections");
    // The call has put the size it needs in `size`. The table may grow before the next call, hence
    // a loop and not a single retry.
    buffer.resize(size);
  }
  const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(buffer.data());
  for (DWORD i = 0; i < table->dwNumEntries; ++i) {
    const MIB_TCPROW_OWNER_PID& row = table->table[i];
    if (row.dwState != MIB_TCP_STATE_TIME_WAIT && is(local, row.dwLocalAddr, row.dwLocalPort) &&
        is(remote, row.dwRemoteAddr, row.dwRemotePort))
      return row.dwOwningPid;
  }
  return std::nullopt;
}

// The security identifier of the account a process runs as, in its text
// form ("S-1-5-21-…"); nothing when the process cannot be asked.
std::optional<std::string> account_of(DWORD process_id) {
  windows::Handle process(::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, process_id));
  HANDLE token_handle = nullptr;
  if (!process.valid() || !::OpenProcessToken(process.get(), TOKEN_QUERY, &token_handle))
    return std::nullopt;
  windows::Handle token(token_handle);
  // The first call has no buffer and serves to learn the size: the identifier varies in length and
  // lies in the same buffer, behind the structure that points to it. `user` must therefore live
  // until the text is made.
  DWORD size = 0;
  ::GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<std::byte> user(size);
  if (size == 0 || !::GetTokenInformation(token.get(), TokenUser, user.data(), size, &size))
    return std::nullopt;
  char* text = nullptr;
  if (!::ConvertSidToStringSidA(reinterpret_cast<TOKEN_USER*>(user.data())->User.Sid, &text))
    return std::nullopt;
  // The system allocated the text, and LocalFree is its matching release; the returned string is a
  // copy.
  std::unique_ptr<char, decltype([](char* p) { ::LocalFree(p); })> owned(text);
  return std::string(text);
}

}  // namespace

PeerOwner loopback_peer_owner(const Ipv4Endpoint& ours, const Ipv4Endpoint& peer) {
  // Both ends are on this machine, so the table has a row for each. With the peer on port 50000
  // and ours on 8080, the row wanted has 50000 as its local port; the arguments the other way
  // round would find the backend itself.
  std::optional<DWORD> process = owning_process(peer, ours);
  if (!process) return {false, "unknown"};
  std::optional<std::string> account = account_of(*process);
  if (!account) return {false, fmt::format("process {}, account unknown", *process)};
  // Asked once and kept, at the first lookup that gets this far.
  static const std::optional<std::string> own = account_of(::GetCurrentProcessId());
  // `account` has a value here, so if the backend's own account could not be read the two differ
  // and the peer counts as another user's.
  return {account == own, *account};
}

}  // namespace trovella::platform
