// One programmer per computer: flashloader.exe must never write a device while another one
// writes (the same one, or another on the same adapter). Before a burn starts its tool it
// takes a lock that every process on the computer sees and keeps it until its tool has
// ended, and it looks for a flashloader.exe that runs already, whoever started it.
#pragma once

#include <optional>
#include <string>

#include "platform/machine_lock.h"
#include "platform/process_runner.h"

namespace q73::programming {

struct ProgrammerSeat {
  std::optional<platform::MachineLock> lock;  // Held until the seat goes.
  std::string refusal;                        // Why not, for the user; empty when taken.
  bool taken() const { return refusal.empty(); }
};

// Takes the seat, or says who has it. Call it on the thread that keeps the seat until the
// tool has ended.
ProgrammerSeat TakeProgrammerSeat(platform::ProcessRunner& runner);

}  // namespace q73::programming
