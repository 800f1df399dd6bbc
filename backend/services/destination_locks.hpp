// One copy at a time per destination path: a copy holds its destination's
// lock until its file is written, and a second copy of the same destination
// waits until then. Used from one event loop only.
#ifndef TROVELLA_SERVICES_DESTINATION_LOCKS_HPP
#define TROVELLA_SERVICES_DESTINATION_LOCKS_HPP

#include <boost/asio/awaitable.hpp>
#include <boost/asio/steady_timer.hpp>

#include <map>
#include <memory>
#include <string>

namespace trovella::services {

class DestinationLocks : public std::enable_shared_from_this<DestinationLocks> {
 public:
  // Holds one destination; releases it when it goes.
  class Guard {
   public:
    Guard() = default;
    Guard(std::shared_ptr<DestinationLocks> locks, std::string key)
        : locks_(std::move(locks)), key_(std::move(key)) {}
    Guard(Guard&& other) noexcept = default;
    Guard& operator=(Guard&& other) noexcept;
    ~Guard() { release(); }
    void release();

   private:
    std::shared_ptr<DestinationLocks> locks_;
    std::string key_;
  };

  // Completes once no other copy holds `dest`. Throws
  // boost::system::system_error (operation_aborted) when cancelled while it
  // waits.
  boost::asio::awaitable<Guard> acquire(std::string dest);

 private:
  // Each held destination with a timer that never expires: cancelling it
  // wakes the copies waiting for that destination.
  std::map<std::string, std::shared_ptr<boost::asio::steady_timer>> held_;
};

}  // namespace trovella::services

#endif
