#include "platform/child_process.hpp"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <system_error>
#include <vector>

extern char** environ;

namespace trovella::shell::platform {

namespace {

class PosixChildProcess final : public ChildProcess {
 public:
  explicit PosixChildProcess(pid_t pid) : pid_(pid) {}

  long id() const override { return pid_; }

  void terminate() noexcept override {
    if (!reaped_) ::kill(pid_, SIGKILL);
  }

  void wait() noexcept override {
    while (!reaped_) {
      int status = 0;
      if (::waitpid(pid_, &status, 0) == pid_ || errno != EINTR) reaped_ = true;
    }
  }

 private:
  pid_t pid_;
  bool reaped_ = false;
};

}  // namespace

std::unique_ptr<ChildProcess> start_child_process(const std::filesystem::path& program,
                                                  std::span<const std::string> args) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  pid_t pid = -1;
  // glibc reports a failed exec here, with its error, rather than in the child.
  if (int error = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ))
    throw std::system_error(error, std::generic_category());
  return std::make_unique<PosixChildProcess>(pid);
}

}  // namespace trovella::shell::platform
