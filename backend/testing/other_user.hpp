// Another account's program on the same machine, for the tests of who the
// backend serves (POSIX, as root).
#ifndef TROVELLA_TESTING_OTHER_USER_HPP
#define TROVELLA_TESTING_OTHER_USER_HPP

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

namespace trovella::testing {

// The nobody account, which owns nothing of the test's.
inline constexpr uid_t kOtherUser = 65534;

// A child process switched to `uid` (which takes root) that runs `work` and
// ends. `work` writes to `out` what the test reads, and reads from `in` what
// the test sends, until the test closes it.
class OtherUserProcess {
 public:
  OtherUserProcess(uid_t uid, const std::function<void(int out, int in)>& work);
  OtherUserProcess(const OtherUserProcess&) = delete;
  OtherUserProcess& operator=(const OtherUserProcess&) = delete;
  // Closes the child's input and waits for it to end.
  ~OtherUserProcess();

  // What the child wrote, up to `wanted` or, when that is empty or never
  // comes, to its end.
  std::string read_until(std::string_view wanted = {});
  // The child's reads from `in` see the end from now on.
  void close_input();

 private:
  pid_t pid_ = -1;
  int from_child_ = -1;
  int to_child_ = -1;
  std::string received_;
};

// A blocking TCP connection to 127.0.0.1:`port` whose reads give up after
// `read_timeout_seconds`; -1 when it cannot be made.
int connect_to_loopback(std::uint16_t port, int read_timeout_seconds);

}  // namespace trovella::testing

#endif
