/*
 * Starts the child with posix_spawn and learns of its end by polling waitpid. The signalling
 * methods send their signal only while status_ is empty, then go through wait(), which fills it.
 * That order matters: once the child is reaped, its pid may belong to another process.
 */
#include "testing/child_process.hpp"

#include "testing/temp_dir.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <thread>

extern char** environ;

namespace trovella::testing {

struct ChildProcess::Process {
  pid_t pid = -1;
};

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& output_prefix)
    : process_(new Process), output_prefix_(output_prefix) {
  std::vector<std::string> argv_text{program.string()};
  argv_text.insert(argv_text.end(), args.begin(), args.end());
  // These point into argv_text, which must stay unchanged until the spawn; the list has to end in
  // a null pointer.
  std::vector<char*> argv;
  for (auto& arg : argv_text) argv.push_back(arg.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  std::string out = output_path(output_prefix, ".out"), err = output_path(output_prefix, ".err");
  // Opened in the child as its descriptors 1 and 2, emptying what an earlier run left; standard
  // input stays the parent's.
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int failed = posix_spawn(&process_->pid, program.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // After a throw here the destructor does not run, so no signal goes to a pid that was never set.
  if (failed) throw std::runtime_error("cannot start " + program.string());
}

// Also reaps the child, so that none is left as a zombie.
ChildProcess::~ChildProcess() { kill(); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!status_) {
    int status = 0;
    // With WNOHANG the call gives 0 while the child runs. It comes before the deadline check, so a
    // timeout of zero still looks once.
    if (::waitpid(process_->pid, &status, WNOHANG) == process_->pid) {
      // An exit with 3 gives 3, an end by SIGKILL gives -9.
      status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status_;
}

std::optional<int> ChildProcess::stop() {
  if (!status_) ::kill(process_->pid, SIGTERM);
  return wait(std::chrono::seconds(10));
}

std::optional<int> ChildProcess::interrupt() {
  if (!status_) ::kill(process_->pid, SIGINT);
  return wait(std::chrono::seconds(10));
}

std::optional<int> ChildProcess::kill() {
  if (!status_) ::kill(process_->pid, SIGKILL);
  return wait(std::chrono::seconds(10));
}

pid_t ChildProcess::pid() const { return process_->pid; }

}  // namespace trovella::testing
