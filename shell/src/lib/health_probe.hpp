// The readiness probe of the backend: a blocking GET /api/health on
// 127.0.0.1, one request per call, each with its own time-out.
#ifndef TROVELLA_SHELL_LIB_HEALTH_PROBE_HPP
#define TROVELLA_SHELL_LIB_HEALTH_PROBE_HPP

#include <chrono>
#include <cstdint>

namespace trovella::shell {

// True when the answer's status is 200 to 299 (the body is not read); false
// for any other status, no connection, the time-out or any other failure.
bool backend_answers_health(std::uint16_t port, std::chrono::milliseconds timeout) noexcept;

}  // namespace trovella::shell

#endif
