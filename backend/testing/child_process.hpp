// Runs a program as a child process for tests, its standard output and error
// going to files.
#ifndef TROVELLA_TESTING_CHILD_PROCESS_HPP
#define TROVELLA_TESTING_CHILD_PROCESS_HPP

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::testing {

class ChildProcess {
 public:
  // Output files are `output_prefix` + ".out" and ".err".
  ChildProcess(const std::filesystem::path& program, const std::vector<std::string>& args,
               const std::filesystem::path& output_prefix);
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;
  // Kills the child if it still runs.
  ~ChildProcess();

  pid_t pid() const { return pid_; }
  // The exit status once the child has ended (waiting at most `timeout`);
  // -signal when a signal ended it; nothing when it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // SIGTERM, then the exit status.
  std::optional<int> stop();

  std::string out() const;
  std::string err() const;

 private:
  pid_t pid_ = -1;
  std::filesystem::path output_prefix_;
  std::optional<int> status_;
};

// A TCP port on 127.0.0.1 that was free a moment ago.
std::uint16_t free_port();

}  // namespace trovella::testing

#endif
