/*
 * Wraps a POSIX FIFO and its writing end. fd_ is -1 while no writing end is open, so close() may
 * be called repeatedly and write_and_close() knows whether to open first.
 */
#include "testing/fifo.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace trovella::testing {

Fifo::Fifo(std::filesystem::path path) : path_(std::move(path)) {
  made_ = ::mkfifo(path_.c_str(), 0600) == 0;
}

// Taking fd_ out of `other` keeps its destructor from closing the descriptor that now belongs
// here.
Fifo::Fifo(Fifo&& other) noexcept
    : path_(std::move(other.path_)), made_(other.made_), fd_(std::exchange(other.fd_, -1)) {}

Fifo::~Fifo() { close(); }

bool Fifo::open_for_writing() {
  fd_ = ::open(path_.c_str(), O_WRONLY);
  return fd_ >= 0;
}

bool Fifo::write(std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd_, data.data(), data.size());
    if (n <= 0) return false;
    data.remove_prefix(static_cast<std::size_t>(n));
  }
  return true;
}

void Fifo::close() {
  if (fd_ >= 0) ::close(std::exchange(fd_, -1));
}

void Fifo::write_and_close(std::string_view data) {
  if (fd_ >= 0 || open_for_writing()) write(data);
  close();
}

}  // namespace trovella::testing
