// Process-wide settings that differ by platform.
#ifndef TROVELLA_PLATFORM_PROCESS_HPP
#define TROVELLA_PLATFORM_PROCESS_HPP

namespace trovella::platform {

// A write to a closed pipe (standard output of a launcher that went away)
// fails with an error instead of ending the process.
void ignore_broken_pipes();

}  // namespace trovella::platform

#endif
