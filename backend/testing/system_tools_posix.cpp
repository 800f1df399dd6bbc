/*
 * Looks for a tool in a fixed list of folders and runs it to its end as a child process, turning a
 * missing tool or a failed run into a message instead of an exception.
 */
#include "testing/system_tools.hpp"

#include "testing/child_process.hpp"

#include <unistd.h>

#include <chrono>

namespace trovella::testing {

std::filesystem::path find_tool(const std::string& tool) {
  // PATH is not consulted; the first folder with an executable match wins.
  for (const char* dir : {"/usr/sbin", "/usr/bin", "/sbin", "/bin", "/usr/libexec/udisks2"}) {
    std::filesystem::path candidate = std::filesystem::path(dir) / tool;
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

ToolRun run_tool(const std::string& tool, const std::vector<std::string>& args,
                 const std::filesystem::path& output_prefix) {
  std::filesystem::path program = find_tool(tool);
  if (program.empty()) return {std::nullopt, tool + " is not installed (scripts/setup.sh installs it)"};
  ChildProcess child(program, args, output_prefix);
  if (child.wait(std::chrono::seconds(30)) != 0) return {std::nullopt, tool + " failed: " + child.err()};
  return {child.out(), {}};
}

}  // namespace trovella::testing
