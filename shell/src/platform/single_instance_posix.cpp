// The instance lock is flock(2) on a file in the folder, which the kernel
// drops when the holder ends, however it ends. Later starts reach the holder
// over a Unix socket beside it; the folder's mode keeps other users out.
#include "platform/single_instance.hpp"

#include "backend/platform/posix_fd.hpp"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/un.h>

#include <cstring>
#include <optional>
#include <stdexcept>
#include <thread>

namespace trovella::shell::platform {

namespace {

namespace posix = trovella::platform::posix;
using posix::Fd;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// What the instance answers a request it has heard.
constexpr std::string_view kHeard = "heard";
// A request longer than this is not one of ours.
constexpr std::size_t kMaxRequest = 4096;

sockaddr_un socket_address(const std::filesystem::path& dir) {
  std::string path = (dir / "instance.socket").string();
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path)
    throw std::filesystem::filesystem_error("too long for a socket", path,
                                            std::make_error_code(std::errc::filename_too_long));
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

const sockaddr* as_sockaddr(const sockaddr_un& address) {
  return reinterpret_cast<const sockaddr*>(&address);
}

// Whether `fd` became readable before `deadline`.
bool readable_before(int fd, Clock::time_point deadline) {
  for (;;) {
    auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    pollfd entry{fd, POLLIN, 0};
    int ready = ::poll(&entry, 1, static_cast<int>(left));
    if (ready >= 0) return ready > 0;
    if (errno != EINTR) return false;
  }
}

// Reads up to and without the first line feed; nothing when the peer closes,
// errs or is too slow first.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string text;
  char buffer[512];
  while (text.size() <= kMaxRequest && readable_before(fd, deadline)) {
    ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
    if (auto end = text.find('\n'); end != std::string::npos) return text.substr(0, end);
  }
  return std::nullopt;
}

bool send_all(int fd, std::string_view text) {
  while (!text.empty()) {
    ssize_t n = ::send(fd, text.data(), text.size(), MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

class PosixInstanceLock final : public InstanceLock {
 public:
  explicit PosixInstanceLock(const std::filesystem::path& dir)
      : lock_path_(dir / "instance.lock"),
        address_(socket_address(dir)),
        lock_(::open(lock_path_.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR)) {
    if (lock_.get() < 0) posix::throw_errno("cannot open", lock_path_);
  }
  PosixInstanceLock(const PosixInstanceLock&) = delete;
  PosixInstanceLock& operator=(const PosixInstanceLock&) = delete;

  ~PosixInstanceLock() override {
    if (answering_.joinable()) {
      ::eventfd_write(stop_.get(), 1);
      answering_.join();
    }
    // Still ours: the lock is held until lock_ closes.
    if (listener_) ::unlink(address_.sun_path);
  }

  // False when another process holds the lock.
  bool try_lock() {
    if (::flock(lock_.get(), LOCK_EX | LOCK_NB) == 0) return true;
    if (errno == EWOULDBLOCK) return false;
    posix::throw_errno("cannot lock", lock_path_);
  }

  // REQUIRES: the lock is held.
  void listen() {
    // Left behind by an instance that was killed.
    ::unlink(address_.sun_path);
    int listener = listener_.emplace(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)).get();
    if (listener < 0 || ::bind(listener, as_sockaddr(address_), sizeof address_) != 0 ||
        ::listen(listener, 8) != 0)
      posix::throw_errno("cannot listen on", address_.sun_path);
  }

  void answer_requests(std::function<void(const std::string&)> on_request) override {
    answering_ = std::thread([this, on_request = std::move(on_request)] { answer(on_request); });
  }

 private:
  void answer(const std::function<void(const std::string&)>& on_request) {
    for (;;) {
      pollfd entries[2] = {{listener_->get(), POLLIN, 0}, {stop_.get(), POLLIN, 0}};
      if (::poll(entries, 2, -1) < 0 && errno != EINTR) return;
      if (entries[1].revents) return;
      if (!entries[0].revents) continue;
      Fd peer(::accept4(listener_->get(), nullptr, nullptr, SOCK_CLOEXEC));
      if (peer.get() < 0) continue;
      // A start that does not say what it wants in time is dropped.
      if (std::optional<std::string> token = read_line(peer.get(), Clock::now() + 1s)) {
        on_request(*token);
        send_all(peer.get(), std::string(kHeard) + '\n');
      }
    }
  }

  std::filesystem::path lock_path_;
  sockaddr_un address_;
  Fd lock_;
  std::optional<Fd> listener_;
  Fd stop_{::eventfd(0, EFD_CLOEXEC)};
  std::thread answering_;
};

}  // namespace

std::unique_ptr<InstanceLock> lock_instance(const std::filesystem::path& dir) {
  auto instance = std::make_unique<PosixInstanceLock>(dir);
  if (!instance->try_lock()) return nullptr;
  instance->listen();
  return instance;
}

void ask_running_instance(const std::filesystem::path& dir, const std::string& activation_token,
                          std::chrono::milliseconds limit) {
  auto deadline = Clock::now() + limit;
  sockaddr_un address = socket_address(dir);
  std::string request = activation_token.substr(0, activation_token.find('\n')) + '\n';
  for (;;) {
    Fd connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connection.get() < 0) posix::throw_errno("cannot create a socket for", address.sun_path);
    if (::connect(connection.get(), as_sockaddr(address), sizeof address) == 0) {
      if (send_all(connection.get(), request) && read_line(connection.get(), deadline) == kHeard)
        return;
      break;
    }
    // The instance may not listen yet: it takes the lock first.
    if ((errno != ENOENT && errno != ECONNREFUSED) || Clock::now() >= deadline) break;
    std::this_thread::sleep_for(10ms);
  }
  throw std::runtime_error("Trovella is already running, but does not answer");
}

}  // namespace trovella::shell::platform
