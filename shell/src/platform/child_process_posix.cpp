#include "platform/child_process.hpp"

#include <sched.h>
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

// What the parent hands the child, in the memory they share until the exec.
struct ExecRequest {
  pid_t parent;
  char* const* argv;
  int error = 0;  // the child's errno when it could not become the program
};

// The child, on a stack of its own, in the parent's memory while the parent
// waits (like vfork): only async-signal-safe calls, nothing that allocates.
int become_program(void* data) {
  auto& request = *static_cast<ExecRequest*>(data);
  // The kernel kills the child when the thread that started it ends, which is
  // when this process ends, however it ends. The parent may have ended before
  // the request took effect; then the child is already someone else's.
  if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) {
    request.error = errno;
  } else if (::getppid() != request.parent) {
    request.error = ESRCH;
  } else {
    // The shell's handlers would run on the shell's memory: back to the
    // defaults before any signal gets through.
    struct sigaction action {};
    for (int signal = 1; signal < NSIG; ++signal) {
      if (::sigaction(signal, nullptr, &action) == 0 && action.sa_handler != SIG_IGN &&
          action.sa_handler != SIG_DFL) {
        action = {};
        action.sa_handler = SIG_DFL;
        ::sigaction(signal, &action, nullptr);
      }
    }
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    // Only the standard streams go along: a descriptor that a library opened
    // without close-on-exec would otherwise live on in the backend.
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(request.argv[0], request.argv, environ);
    request.error = errno;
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

  // Sharing the memory spares copying the page tables of a process that holds
  // a web engine, which fork takes tens of milliseconds for. The parent's
  // handlers must not run in the child: every signal stays blocked until the
  // child has reset them.
  ExecRequest request{.parent = ::getpid(), .argv = argv.data()};
  std::vector<std::byte> child_stack(64 * 1024);
  sigset_t all, before;
  sigfillset(&all);
  ::pthread_sigmask(SIG_SETMASK, &all, &before);
  pid_t pid = ::clone(become_program, child_stack.data() + child_stack.size(),
                      CLONE_VM | CLONE_VFORK | SIGCHLD, &request);
  int clone_error = errno;
  ::pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (pid < 0) throw std::system_error(clone_error, std::generic_category());
  // Here the child has become the program or ended.
  if (request.error) {
    PosixChildProcess failed(pid);
    failed.wait();
    throw std::system_error(request.error, std::generic_category());
  }
  return std::make_unique<PosixChildProcess>(pid);
}

}  // namespace trovella::shell::platform
