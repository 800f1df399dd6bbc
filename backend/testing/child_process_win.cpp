/*
 * Starts the child with CreateProcessW and waits on its process handle, which stays open as long
 * as the ChildProcess, so the exit code can still be asked for after the end. stop() and
 * interrupt() send the same console event, while kill() terminates; each then waits up to ten
 * seconds, and status_ keeps the result.
 */
#include "testing/child_process.hpp"

#include "platform/utf8_paths.hpp"
#include "platform/windows_handle.hpp"

#include <stdexcept>

namespace trovella::testing {

using platform::windows::Handle;

struct ChildProcess::Process {
  PROCESS_INFORMATION info{};
  // Runs after the body of ~ChildProcess(), whose kill() still needs the process handle.
  ~Process() {
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
  }
};

namespace {

Handle inheritable_output(const std::filesystem::path& path) {
  // TRUE makes the handle inheritable; without it the child could not write to the file.
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  // Sharing lets a test open the file for reading while the child still holds it for writing.
  Handle file(::CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                            &inherit, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) platform::windows::throw_last_error("cannot create", path);
  return file;
}

}  // namespace

ChildProcess::ChildProcess(const std::filesystem::path& program,
                           const std::vector<std::string>& args,
                           const std::filesystem::path& output_prefix)
    : process_(new Process), output_prefix_(output_prefix) {
  // A named, writable string, because CreateProcessW may change the command line in place.
  std::wstring command_line = platform::windows::command_line(program, args);
  Handle out = inheritable_output(output_path(output_prefix, ".out"));
  Handle err = inheritable_output(output_path(output_prefix, ".err"));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  // With this flag all three handles below are taken, so standard input has to be passed on too.
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = out.get();
  startup.hStdError = err.get();
  // A process group of its own, so that Ctrl+Break reaches the child alone.
  if (!::CreateProcessW(program.c_str(), command_line.data(), nullptr, nullptr, TRUE,
                        CREATE_NEW_PROCESS_GROUP, nullptr, nullptr, &startup, &process_->info))
    throw std::runtime_error("cannot start " + platform::utf8_from_path(program));
}

ChildProcess::~ChildProcess() { kill(); }

std::optional<int> ChildProcess::wait(std::chrono::milliseconds timeout) {
  if (status_) return status_;
  if (::WaitForSingleObject(process_->info.hProcess, static_cast<DWORD>(timeout.count())) == WAIT_OBJECT_0) {
    DWORD code = 0;
    ::GetExitCodeProcess(process_->info.hProcess, &code);
    // Codes above the range of int turn negative: 0xC0000005, an access violation, becomes
    // -1073741819.
    status_ = static_cast<int>(code);
  }
  return status_;
}

// Without a console of its own to share (as under Wine), the event cannot be
// sent: then nothing, and the child runs on.
std::optional<int> ChildProcess::stop() {
  // The child leads its own group, so its process id is also the group's id.
  if (!status_ && !::GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, process_->info.dwProcessId))
    return std::nullopt;
  return wait(std::chrono::seconds(10));
}

// Ctrl+C is turned off in a new process group, so Ctrl+Break serves here too.
std::optional<int> ChildProcess::interrupt() { return stop(); }

std::optional<int> ChildProcess::kill() {
  // Termination is only begun when this returns, hence the wait; the status is then 1, not a
  // negative number.
  if (!status_) ::TerminateProcess(process_->info.hProcess, 1);
  return wait(std::chrono::seconds(10));
}

}  // namespace trovella::testing
