#include "platform/child_process.hpp"

#include "platform/posix_fd.hpp"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Between fork and exec: only async-signal-safe calls. Reports a failure as
// its errno on `error_pipe` and ends.
[[noreturn]] void become_program(pid_t parent, char* const argv[], int error_pipe) {
  // The kernel kills the child when the thread that forked it ends, which is
  // when this process ends, however it ends. The parent may have ended before
  // the request took effect; then the child is already someone else's.
  int error = 0;
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0)
    error = errno;
  else if (::getppid() != parent)
    error = ESRCH;
  if (!error) {
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only the standard streams go along: a descriptor that a library opened
    // without close-on-exec would otherwise live on in the backend.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(argv[0], argv, environ);
    error = errno;
  }
  while (::write(error_pipe, &error, sizeof error) < 0 && errno == EINTR) {
  }
  ::_exit(127);
}

}  // namespace

std::unique_ptr<ChildProcess> start_child_process(const std::filesystem::path& program,
                                                  std::span<const std::string> args) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  int pipe_ends[2];
  if (::pipe2(pipe_ends, O_CLOEXEC) != 0) throw std::system_error(errno, std::generic_category());
  trovella::platform::posix::Fd read_end(pipe_ends[0]), write_end(pipe_ends[1]);

  pid_t parent = ::getpid();
  pid_t pid = ::fork();
  if (pid < 0) throw std::system_error(errno, std::generic_category());
  if (pid == 0) become_program(parent, argv.data(), write_end.get());

  // The pipe closes without a word when the exec succeeded.
  write_end.close();
  int error = 0;
  ssize_t n;
  while ((n = ::read(read_end.get(), &error, sizeof error)) < 0 && errno == EINTR) {
  }
  if (n == sizeof error) {
    PosixChildProcess failed(pid);
    failed.wait();
    throw std::system_error(error, std::generic_category());
  }
  return std::make_unique<PosixChildProcess>(pid);
}

}  // namespace trovella::shell::platform
