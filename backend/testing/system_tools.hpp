// The system's own tools (mkfs, losetup, udevadm, ...) run to set up a test.
// POSIX only.
#ifndef TROVELLA_TESTING_SYSTEM_TOOLS_HPP
#define TROVELLA_TESTING_SYSTEM_TOOLS_HPP

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace trovella::testing {

// Where `tool` is installed (the sbin folders included), or empty.
std::filesystem::path find_tool(const std::string& tool);

struct ToolRun {
  // Its standard output; nothing when it is missing or failed.
  std::optional<std::string> out;
  // Then why, for the test's skip message.
  std::string why_not;
};

// Runs `tool` with `args` (at most 30 s), its output in `output_prefix`.out and .err.
ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args,
                 const std::filesystem::path& output_prefix);

}  // namespace trovella::testing

#endif
