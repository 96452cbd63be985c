/*
 * Builds paths by joining text: nothing is looked up on disk, and . or .. stays as typed.
 */
#include "cli/command_paths.h"

#include "platform/paths.h"

namespace q73::cli {

// ProgramFolder() has to end in a separator, as none is added here.
std::string BesideThisProgram(std::string_view fileName) {
  return platform::ProgramFolder().value_or("") + std::string(fileName);
}

std::string FullPath(const std::string& path) {
  if (platform::IsAbsolutePath(path)) {
    return path;
  }
  std::string directory = platform::CurrentDirectory().value_or("");
  if (!directory.empty() && directory.back() != platform::kPathSeparator) {
    directory.push_back(platform::kPathSeparator);
  }
  return directory + path;
}

}  // namespace q73::cli
