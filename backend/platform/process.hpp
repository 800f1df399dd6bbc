// Process-wide settings that differ by platform.
#ifndef TROVELLA_PLATFORM_PROCESS_HPP
#define TROVELLA_PLATFORM_PROCESS_HPP

namespace trovella::platform {

// A write to a closed pipe (standard output of a launcher that went away)
// fails with an error instead of ending the process.
void ignore_broken_pipes();

// Lets the process open as many files and connections as the system allows
// it (on Linux the soft limit, 1,024 by default, goes up to the hard limit).
// Best effort.
void raise_open_file_limit();

}  // namespace trovella::platform

#endif
