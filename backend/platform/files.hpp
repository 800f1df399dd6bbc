// File operations whose guarantees differ by platform.
#ifndef TROVELLA_PLATFORM_FILES_HPP
#define TROVELLA_PLATFORM_FILES_HPP

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

namespace trovella::platform {

// The line end of the text files the backend writes: "\r\n" on Windows,
// "\n" elsewhere.
extern const std::string_view kLineEnd;

struct AtomicWrite {
  // A program, executable by its owner; else a file the owner alone reads and
  // writes.
  bool executable = false;
  // Flushed to the device before the rename. A file that is written afresh at
  // every use can do without.
  bool durable = true;
};

// Replaces `path` with `content` so that readers see either the old file or
// the whole new one: the content goes to a temporary file beside it, created
// with owner-only access, and is renamed over `path`. A process that runs or
// reads the old file keeps it. A failure leaves the earlier file as it was.
// Throws std::system_error.
void write_file_atomically(const std::filesystem::path& path, std::string_view content,
                           AtomicWrite how = {});

// The size the file system records for what is at `path` (links followed),
// whatever its kind: a pipe has size 0, unlike in std::filesystem::file_size.
// Throws std::filesystem::filesystem_error.
std::int64_t file_size(const std::filesystem::path& path);

// Creates `dir` and its missing parents; on Linux the folders created here
// are accessible to their owner only (on Windows, those below the user's
// profile are the user's already). Throws std::system_error.
void create_private_directories(const std::filesystem::path& dir);

// Reads a whole file. Throws std::system_error.
std::string read_file(const std::filesystem::path& path);

}  // namespace trovella::platform

#endif
