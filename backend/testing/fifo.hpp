// A FIFO in a folder: read as a source file, it holds a copy on its thread
// for as long as a test keeps it open and writes to it. Windows has no FIFOs
// in folders; there `made()` is false and tests that need one skip.
#ifndef TROVELLA_TESTING_FIFO_HPP
#define TROVELLA_TESTING_FIFO_HPP

#include <filesystem>
#include <string_view>

namespace trovella::testing {

class Fifo {
 public:
  explicit Fifo(std::filesystem::path path);
  Fifo(Fifo&& other) noexcept;
  Fifo& operator=(Fifo&&) = delete;
  ~Fifo();

  bool made() const { return made_; }
  const std::filesystem::path& path() const { return path_; }
  // Waits until a reader opens it. Returns false when it cannot be opened.
  bool open_for_writing();
  // Writes all of `data`; false on failure.
  bool write(std::string_view data);
  // Ends the reader's file.
  void close();
  // Opens it unless it is open, writes `data` and closes it.
  void write_and_close(std::string_view data);

 private:
  std::filesystem::path path_;
  bool made_ = false;
  int fd_ = -1;
};

}  // namespace trovella::testing

#endif
