// How the server's listening socket claims its port.
#ifndef TROVELLA_PLATFORM_LISTENING_SOCKET_HPP
#define TROVELLA_PLATFORM_LISTENING_SOCKET_HPP

#include <boost/asio/ip/tcp.hpp>

namespace trovella::platform {

// Call between open and bind. On Linux the port may be taken again at once
// after an earlier run (connections still in TIME_WAIT); on Windows the port
// is the socket's alone, since there address reuse would let two sockets
// share it, and so another program take ours or a taken port look free.
// Throws boost::system::system_error.
void claim_port_for(boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace trovella::platform

#endif
