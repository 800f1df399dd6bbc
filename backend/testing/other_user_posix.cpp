/*
 * Forks a child that gives up root and runs the test's work, joined to the parent by two pipes,
 * one each way. The child's bytes gather in a buffer that reads are cut from, and ending the
 * object closes the child's input before waiting for it. A separate helper opens loopback
 * connections.
 */
#include "testing/other_user.hpp"

#include <grp.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace trovella::testing {

OtherUserProcess::OtherUserProcess(uid_t uid, const std::function<void(int out, int in)>& work) {
  int from_child[2], to_child[2];
  if (::pipe(from_child) != 0) throw std::runtime_error("no pipe");
  if (::pipe(to_child) != 0) {
    ::close(from_child[0]);
    ::close(from_child[1]);
    throw std::runtime_error("no pipe");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(from_child[0]);
    ::close(to_child[1]);
    // Groups go first, since after setuid the process may no longer change them. A failed step
    // ends the child before `work`, so the parent reads only the end.
    if (::setgroups(0, nullptr) != 0 || ::setgid(uid) != 0 || ::setuid(uid) != 0) ::_exit(1);
    work(from_child[1], to_child[0]);
    ::_exit(0);
  }
  ::close(from_child[1]);
  ::close(to_child[0]);
  from_child_ = from_child[0];
  to_child_ = to_child[1];
}

OtherUserProcess::~OtherUserProcess() {
  close_input();
  ::close(from_child_);
  if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
}

std::string OtherUserProcess::read_until(std::string_view wanted) {
  char buffer[4096];
  for (;;) {
    // Looks before reading, as one read may bring more than was wanted: "a\nb" with "a\n" wanted
    // returns "a\n" and keeps "b".
    if (std::size_t at; !wanted.empty() && (at = received_.find(wanted)) != std::string::npos) {
      std::string text = received_.substr(0, at + wanted.size());
      received_.erase(0, text.size());
      return text;
    }
    ssize_t n = ::read(from_child_, buffer, sizeof buffer);
    if (n <= 0) return std::exchange(received_, {});
    received_.append(buffer, static_cast<std::size_t>(n));
  }
}

void OtherUserProcess::close_input() {
  // The -1 makes a second call, such as the destructor's, do nothing.
  if (to_child_ >= 0) ::close(std::exchange(to_child_, -1));
}

int connect_to_loopback(std::uint16_t port, int read_timeout_seconds) {
  int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return -1;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  timeval timeout{read_timeout_seconds, 0};
  ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  if (::connect(socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    ::close(socket);
    return -1;
  }
  return socket;
}

}  // namespace trovella::testing
