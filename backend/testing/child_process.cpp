/*
 * Names the two files that take a child's output and reads them back, with nothing that depends on
 * the platform.
 */
#include "testing/child_process.hpp"

#include "testing/temp_dir.hpp"

namespace trovella::testing {

std::filesystem::path output_path(const std::filesystem::path& output_prefix, const char* suffix) {
  std::filesystem::path path = output_prefix;
  // += adds no separator: "a/run" becomes "a/run.out".
  path += suffix;
  return path;
}

std::string ChildProcess::out() const { return read_file(output_path(output_prefix_, ".out")); }

std::string ChildProcess::err() const { return read_file(output_path(output_prefix_, ".err")); }

}  // namespace trovella::testing
