// Process-wide settings that differ by platform.
#ifndef TROVELLA_PLATFORM_PROCESS_HPP
#define TROVELLA_PLATFORM_PROCESS_HPP

#include <boost/asio/io_context.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace trovella::platform {

// The program's arguments after its name, in UTF-8. On Windows they are read
// from the system's own UTF-16 command line: `argv` holds them in the ANSI
// code page, which cannot spell every folder name.
std::vector<std::string> command_line_arguments(int argc, char** argv);

// A write to a closed pipe (standard output of a launcher that went away)
// fails with an error instead of ending the process.
void ignore_broken_pipes();

// Lets the process open as many files and connections as the system allows
// it (on Linux the soft limit, 1,024 by default, goes up to the hard limit).
// Best effort.
void raise_open_file_limit();

// Sets up the C library's allocator for large answers, which the process
// must do as it starts: on Linux it starts itself once more, in place, with
// glibc's tunables set. Refreshing a large library allocates and frees tens
// of megabytes of answer text and documents every time: in 4 KiB pages,
// faulting that memory in costs more than reading the answers, so it comes
// in huge pages; and the lists read on a worker beside the loop would leave
// a second arena's worth of memory behind, so all threads share one.
// (Keeping all freed memory in the heap until release_free_memory() saves
// the zeroing of fresh pages, but scatters the heap: the peak rose by the
// size of the largest answer in some runs.)
// Does nothing when the user set tunables of their own or when the start
// fails. Call it first in main(), before any thread or descriptor exists.
void tune_memory_allocator(char** argv);

// Hands the memory that the allocator keeps freed (the top of the heap up
// to tens of megabytes, and free blocks inside it) back to the system:
// called once the process has gone idle, so that memory does not stay near
// the peak of the last large answer.
void release_free_memory();

// Runs `stop` on `loop` when the system asks the process to end: SIGINT or
// SIGTERM on Linux; Ctrl+C, Ctrl+Break, the console closing, logoff or
// shutdown on Windows. Windows ends the process once it has been told of the
// last three, so until this object goes (after the backend has stopped) that
// notice is held back, a few seconds at most. One at a time per process.
class StopRequests {
 public:
  StopRequests(boost::asio::io_context& loop, std::function<void()> stop);
  StopRequests(const StopRequests&) = delete;
  StopRequests& operator=(const StopRequests&) = delete;
  ~StopRequests();

  struct State;  // the platform's own

 private:
  std::shared_ptr<State> state_;
};

}  // namespace trovella::platform

#endif
