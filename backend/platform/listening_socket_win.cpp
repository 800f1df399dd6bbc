/*
 * Sets SO_EXCLUSIVEADDRUSE on the acceptor's native handle and reports a refusal as the same
 * exception type that Asio throws, carrying the Winsock error code.
 */
#include "platform/listening_socket.hpp"

#include <winsock2.h>

namespace trovella::platform {

void claim_port_for(boost::asio::ip::tcp::acceptor& acceptor) {
  BOOL exclusive = TRUE;
  if (::setsockopt(acceptor.native_handle(), SOL_SOCKET, SO_EXCLUSIVEADDRUSE,
                   reinterpret_cast<const char*>(&exclusive), sizeof exclusive) != 0)
    throw boost::system::system_error(::WSAGetLastError(), boost::system::system_category(),
                                      "cannot claim the port");
}

}  // namespace trovella::platform
