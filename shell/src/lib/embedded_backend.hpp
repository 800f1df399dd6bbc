// The backend executable, carried inside the shell as read-only bytes.
#ifndef TROVELLA_SHELL_LIB_EMBEDDED_BACKEND_HPP
#define TROVELLA_SHELL_LIB_EMBEDDED_BACKEND_HPP

#include <cstddef>
#include <span>

namespace trovella::shell {

std::span<const std::byte> embedded_backend_image();

}  // namespace trovella::shell

#endif
