// What q73fit's exit status tells a script.
#pragma once

namespace q73::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,             // Nothing written, the burn failed, or the HEX file is invalid.
  kExitUsage = 2,              // The command line was wrong.
  kExitRejected = 3,           // Written, but at least one section was rejected.
  kExitToolMissing = 4,        // flashloader.exe could not be found or started.
  kExitAnotherProgrammer = 5,  // Another programmer runs on this computer: nothing started.
};

}  // namespace q73::cli
