/*
 * Runs a dbus-daemon on a socket in the given folder and starts test services as further child
 * processes that find it through their environment. The address the daemon prints marks the bus as
 * running, and is what services and the gdbus queries connect to. A service counts as started once
 * the bus itself reports an owner for its name. Services are stopped before the daemon.
 */
#include "testing/private_bus.hpp"

#include "testing/system_tools.hpp"
#include "testing/temp_dir.hpp"
#include "testing/wait_until.hpp"

#include <chrono>
#include <thread>

namespace trovella::testing {

namespace {

using namespace std::chrono_literals;

// Anyone may own any name and talk to anyone: the test's bus has no other users.
std::string bus_config(PrivateBus::Kind kind, const std::filesystem::path& socket) {
  return std::string(R"(<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>)") + (kind == PrivateBus::Kind::system ? "system" : "session") + R"(</type>
  <listen>unix:path=)" + socket.string() + R"(</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_destination="*"/>
    <allow receive_sender="*"/>
  </policy>
</busconfig>
)";
}

}  // namespace

PrivateBus::PrivateBus(Kind kind, const std::filesystem::path& folder) : folder_(folder) {
  std::filesystem::create_directories(folder_);
  std::filesystem::path daemon = find_tool("dbus-daemon");
  if (daemon.empty()) {
    why_not_ = "dbus-daemon is not installed (scripts/setup.sh installs it)";
    return;
  }
  write_file(folder_ / "bus.conf", bus_config(kind, folder_ / "bus"));
  // With --nofork the daemon stays this object's direct child, so stop() reaches it, and
  // --print-address=1 sends the address to the standard output read below.
  daemon_ = std::make_unique<ChildProcess>(
      daemon,
      std::vector<std::string>{"--config-file=" + (folder_ / "bus.conf").string(), "--nofork",
                               "--print-address=1"},
      folder_ / "dbus-daemon");
  // The line end shows that the address was written whole; a shorter wait could take half of it.
  if (!wait_until([&] { return daemon_->out().ends_with('\n'); }, 20s)) {
    why_not_ = "dbus-daemon did not start: " + daemon_->err();
    return;
  }
  // Drops the line end. Setting the address is also what turns running() true.
  address_ = daemon_->out().substr(0, daemon_->out().size() - 1);
}

PrivateBus::~PrivateBus() {
  // Last started, first stopped, so a service may rely on those started before it.
  for (auto service = services_.rbegin(); service != services_.rend(); ++service) (*service)->stop();
  services_.clear();
  if (daemon_) daemon_->stop();
}

bool PrivateBus::start_service(const std::filesystem::path& program, const std::vector<std::string>& args,
                               const std::string& name) {
  // env takes the leading NAME=value words as variables and runs the first other word, the
  // program, with them.
  std::vector<std::string> command{"DBUS_SYSTEM_BUS_ADDRESS=" + address_,
                                   "DBUS_SESSION_BUS_ADDRESS=" + address_, program.string()};
  command.insert(command.end(), args.begin(), args.end());
  std::filesystem::path prefix = folder_ / program.filename();
  // Kept even when the name never appears, so the destructor still stops it.
  services_.push_back(std::make_unique<ChildProcess>("/usr/bin/env", command, prefix));
  return wait_until(
      [&] {
        std::this_thread::sleep_for(50ms);  // each look starts a program
        ToolRun owner = run_tool("gdbus",
                                 {"call", "--address", address_, "--dest", "org.freedesktop.DBus",
                                  "--object-path", "/org/freedesktop/DBus", "--method",
                                  "org.freedesktop.DBus.NameHasOwner", name},
                                 folder_ / "gdbus");
        // gdbus prints "(true,)" once the name is owned; a failed run has no output and counts as
        // not yet.
        return owner.out && owner.out->find("true") != std::string::npos;
      },
      20s);
}

}  // namespace trovella::testing
