// Which programs of a given file name are running on this computer, whoever started them.
#pragma once

#include <chrono>
#include <optional>
#include <string_view>
#include <vector>

namespace q73::platform {

struct RunningProgram {
  long long id = 0;
  // Since when it runs; nothing when the system does not tell us (another user's process).
  std::optional<std::chrono::seconds> runningFor;
  bool operator==(const RunningProgram&) const = default;
};

// The processes whose program file is named fileName, without regard to case, as far as the
// system shows them to us. Elsewhere than on Windows, a process whose first arguments name
// such a file counts too: a script run by its interpreter, a Windows program under Wine.
// Ended processes are not among them.
std::vector<RunningProgram> RunningProgramsNamed(std::string_view fileName);

}  // namespace q73::platform
