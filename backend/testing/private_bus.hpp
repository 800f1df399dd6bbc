// A D-Bus message bus of the test's own (dbus-daemon), with the services the
// test starts on it. POSIX only.
#ifndef TROVELLA_TESTING_PRIVATE_BUS_HPP
#define TROVELLA_TESTING_PRIVATE_BUS_HPP

#include "testing/child_process.hpp"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace trovella::testing {

class PrivateBus {
 public:
  enum class Kind { session, system };

  // Starts the bus, open to every process of the machine's users, in
  // `folder`. `running()` is false when it could not (why_not() says why).
  PrivateBus(Kind kind, const std::filesystem::path& folder);
  PrivateBus(const PrivateBus&) = delete;
  PrivateBus& operator=(const PrivateBus&) = delete;
  // Ends the services, then the bus.
  ~PrivateBus();

  bool running() const { return !address_.empty(); }
  const std::string& why_not() const { return why_not_; }
  // For DBUS_SESSION_BUS_ADDRESS or DBUS_SYSTEM_BUS_ADDRESS.
  const std::string& address() const { return address_; }

  // Starts `program` with the bus as its system and session bus, and waits
  // until it owns `name` there. False when it does not within 20 s.
  bool start_service(const std::filesystem::path& program, const std::vector<std::string>& args,
                     const std::string& name);

 private:
  std::filesystem::path folder_;
  std::unique_ptr<ChildProcess> daemon_;
  std::vector<std::unique_ptr<ChildProcess>> services_;
  std::string address_;
  std::string why_not_;
};

}  // namespace trovella::testing

#endif
