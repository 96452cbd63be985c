// What q73fit's exit status tells a script.
#pragma once

namespace q73::cli {

enum ExitCode : int {
  kExitOk = 0,
  kExitFailed = 1,             // Nothing written, the burn failed, or the HEX file is invalid.
  kExitUsage = 2,              // The command line was wrong.
  kExitRejected = 3,           // Written, but a section was rejected or a value is no byte.
  kExitToolMissing = 4,        // flashloader.exe could not be found, started or approved.
  kExitAnotherProgrammer = 5,  // Another programmer runs on this computer: nothing started.
  kExitWouldAsk = 6,           // The window would have asked first: nothing started.
  // A line that belongs in the burn record could not be written (the attempt's own, even when
  // the tool succeeded, or that of an attempt left unrecorded before): it waits in its journal.
  // Before any other code but a usage error.
  kExitNotRecorded = 7,
};

}  // namespace q73::cli
