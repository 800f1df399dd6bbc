// Runs a program as a child process for tests, its standard output and error
// going to files.
#ifndef TROVELLA_TESTING_CHILD_PROCESS_HPP
#define TROVELLA_TESTING_CHILD_PROCESS_HPP

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/types.h>
#endif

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

  // The exit status once the child has ended (waiting at most `timeout`);
  // -signal when a signal ended it; nothing when it still runs.
  std::optional<int> wait(std::chrono::milliseconds timeout);
  // Asks the child to end as the system does (SIGTERM; on Windows Ctrl+Break
  // to its process group), then the exit status; nothing when it could not
  // be asked or did not end.
  std::optional<int> stop();
  // The same as Ctrl+C in a terminal does (SIGINT; on Windows Ctrl+Break to
  // its process group, the nearest a program can send to one other process).
  std::optional<int> interrupt();
  // Ends the child at once, as a crash would (SIGKILL; on Windows
  // TerminateProcess), then the exit status.
  std::optional<int> kill();
#ifndef _WIN32
  // For tests that look the child up in /proc.
  pid_t pid() const;
#endif

  std::string out() const;
  std::string err() const;

 private:
  struct Process;  // the platform's handle on the child
  std::unique_ptr<Process> process_;
  std::filesystem::path output_prefix_;
  std::optional<int> status_;
};

// `output_prefix` + `suffix`: where a child's output goes.
std::filesystem::path output_path(const std::filesystem::path& output_prefix, const char* suffix);

}  // namespace trovella::testing

#endif
