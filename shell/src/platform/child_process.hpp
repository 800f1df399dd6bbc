// A child process started with a program path and arguments, as the shell
// starts the backend.
#ifndef TROVELLA_SHELL_PLATFORM_CHILD_PROCESS_HPP
#define TROVELLA_SHELL_PLATFORM_CHILD_PROCESS_HPP

#include <filesystem>
#include <memory>
#include <span>
#include <string>

namespace trovella::shell::platform {

// Owned by one thread at a time. Destroying it releases its handles; it does
// not stop the child.
class ChildProcess {
 public:
  virtual ~ChildProcess() = default;

  // The operating system's id of the child.
  virtual long id() const = 0;
  // Forced termination. A child that has already ended counts as terminated;
  // other failures are ignored.
  virtual void terminate() noexcept = 0;
  // Waits without a time limit until the child has ended.
  virtual void wait() noexcept = 0;
};

// Starts `program` with `args`. The child inherits the environment, the working
// folder and the standard input, output and error, and nothing else. It never
// outlives this process: it is ended when this process ends, however it ends
// (a kill or a crash included). Call from a thread that lives as long as the
// process (on Linux the child is tied to the thread that started it). Throws
// std::system_error.
std::unique_ptr<ChildProcess> start_child_process(const std::filesystem::path& program,
                                                  std::span<const std::string> args);

}  // namespace trovella::shell::platform

#endif
