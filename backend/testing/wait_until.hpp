#ifndef TROVELLA_TESTING_WAIT_UNTIL_HPP
#define TROVELLA_TESTING_WAIT_UNTIL_HPP

#include <chrono>
#include <thread>

namespace trovella::testing {

// Polls `condition` every few milliseconds until it holds (true) or `timeout`
// has passed (false).
template <class Condition>
bool wait_until(Condition condition, std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}

}  // namespace trovella::testing

#endif
