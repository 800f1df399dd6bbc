// One running copy of the program per backend folder. The first start holds
// the folder's instance lock for as long as it runs; a later start hands its
// request to that instance and ends.
#ifndef TROVELLA_SHELL_PLATFORM_SINGLE_INSTANCE_HPP
#define TROVELLA_SHELL_PLATFORM_SINGLE_INSTANCE_HPP

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

namespace trovella::shell::platform {

// Held by the running instance. Destroying it stops the answering; the lock
// itself goes with the process, however it ends.
class InstanceLock {
 public:
  virtual ~InstanceLock() = default;
  // Once. From now on each later start's request is passed to `on_request`
  // (with the start's activation token, possibly empty) on a thread of the
  // lock's own, and the start is told it was heard once `on_request` returns.
  virtual void answer_requests(std::function<void(const std::string&)> on_request) = 0;
};

// Takes the instance lock of `dir`, a folder private to the user, or returns
// null when another process holds it. Throws std::system_error.
std::unique_ptr<InstanceLock> lock_instance(const std::filesystem::path& dir);

// Hands `activation_token` to the instance that holds the lock of `dir` and
// returns once it was heard. Throws std::runtime_error when it does not answer
// within `limit`.
void ask_running_instance(const std::filesystem::path& dir, const std::string& activation_token,
                          std::chrono::milliseconds limit);

}  // namespace trovella::shell::platform

#endif
