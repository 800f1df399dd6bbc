// The child runs in a job object that kills it once the job's last handle
// closes: ours, which the kernel closes when this process ends, however it
// ends. It starts suspended, so it runs no instruction outside the job.
#include "platform/child_process.hpp"

#include "backend/platform/windows_handle.hpp"

#include <system_error>

namespace trovella::shell::platform {

namespace {

using trovella::platform::windows::Handle;
using trovella::platform::windows::throw_system_error;

class WindowsChildProcess final : public ChildProcess {
 public:
  WindowsChildProcess(Handle process, Handle job, DWORD id)
      : process_(std::move(process)), job_(std::move(job)), id_(id) {}

  long id() const override { return static_cast<long>(id_); }

  void terminate() noexcept override {
    // Refused only when it has ended already.
    ::TerminateProcess(process_.get(), 1);
  }

  void wait() noexcept override { ::WaitForSingleObject(process_.get(), INFINITE); }

 private:
  Handle process_;
  Handle job_;
  DWORD id_;
};

}  // namespace

std::unique_ptr<ChildProcess> start_child_process(const std::filesystem::path& program,
                                                  std::span<const std::string> args) {
  std::wstring line = trovella::platform::windows::command_line(program, args);

  Handle job(::CreateJobObjectW(nullptr, nullptr));
  if (!job.valid()) throw_system_error();
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits{};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!::SetInformationJobObject(job.get(), JobObjectExtendedLimitInformation, &limits, sizeof limits))
    throw_system_error();

  // The standard streams go along; the backend is a console program, but no
  // console window opens for it.
  STARTUPINFOW startup{.cb = sizeof(STARTUPINFOW)};
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = ::GetStdHandle(STD_INPUT_HANDLE);
  startup.hStdOutput = ::GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = ::GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  if (!::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                        CREATE_NO_WINDOW | CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT, nullptr,
                        nullptr, &startup, &started))
    throw_system_error();
  Handle process(started.hProcess);
  Handle thread(started.hThread);
  if (!::AssignProcessToJobObject(job.get(), process.get())) {
    DWORD error = ::GetLastError();
    ::TerminateProcess(process.get(), 1);
    ::WaitForSingleObject(process.get(), INFINITE);
    throw_system_error(error);
  }
  ::ResumeThread(thread.get());
  return std::make_unique<WindowsChildProcess>(std::move(process), std::move(job), started.dwProcessId);
}

}  // namespace trovella::shell::platform
