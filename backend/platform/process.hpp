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

// Asks the C library to back large allocations with huge pages, which the
// process must learn as it starts: on Linux it starts itself once more, in
// place, with glibc's tunable set. Refreshing a large library allocates and
// frees tens of megabytes of answer text and documents every time, and in
// 4 KiB pages faulting that memory in costs more than reading the answers.
// Does nothing when the user set tunables of their own, when the system has
// transparent huge pages turned off, or when the start fails. Call it first
// in main(), before any thread or descriptor exists.
void prefer_huge_pages(char** argv);

}  // namespace trovella::platform

#endif
