// The messages of the failure page.
#ifndef TROVELLA_SHELL_LIB_LAUNCH_MESSAGES_HPP
#define TROVELLA_SHELL_LIB_LAUNCH_MESSAGES_HPP

#include <cstdint>
#include <exception>
#include <filesystem>
#include <string>

namespace trovella::shell {

// "Failed to extract backend: {error}"
std::string extraction_failed_message(const std::exception& error);

// "Could not launch backend at {path}: {error}", the path in double quotes
// with backslashes, double quotes and control characters escaped.
std::string launch_failed_message(const std::filesystem::path& program, const std::exception& error);

// "Backend failed to start. Check that port {port} is free."
std::string not_ready_message(std::uint16_t port);

}  // namespace trovella::shell

#endif
