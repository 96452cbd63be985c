/*
 * Takes the machine-wide lock first and looks for a running flash tool second. The lock keeps out
 * other processes that take the same lock; the search finds a tool that was started without it.
 * Either can refuse, and a seat without a refusal keeps its lock for as long as the seat lives.
 */
#include "programming/one_programmer.h"

#include "platform/system_error.h"
#include "programming/flash_tool.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

constexpr std::string_view kLockName = "flashloader";

// Gives a text without its end: the caller adds the closing bracket and full stop.
std::string Describe(const platform::RunningProgram& program) {
  std::string text = OtherProgrammerText(program.id);
  if (program.runningFor) {
    text += std::string(kHasRunFor) + SecondsText(program.runningFor->count());
  }
  return text;
}

}  // namespace

ProgrammerSeat TakeProgrammerSeat(platform::ProcessRunner& runner) {
  ProgrammerSeat seat;
  platform::MachineLock::Attempt attempt = platform::MachineLock::TryTake(kLockName);
  seat.lock = std::move(attempt.lock);
  const std::vector<platform::RunningProgram> running = runner.FindRunning(kFlashToolName);
  if (!running.empty()) {
    // The first tool found is described and the others only counted: with three running, one is
    // named and two are added as a number.
    seat.refusal = std::string(kAnotherProgrammerRuns) + Describe(running.front()) + ")。";
    if (running.size() > 1) {
      seat.refusal += MoreProgrammersText(running.size() - 1);
    }
    seat.refusal += kWaitForTheOtherProgrammer;
  } else if (attempt.heldElsewhere) {
    seat.refusal = std::string(kAnotherBurnOfOurs) + std::string(kWaitForTheOtherProgrammer);
  } else if (!seat.lock) {
    // Without the lock nothing would keep a second programmer out: no burn.
    seat.refusal = LockNotTakenText(attempt.place, attempt.notALockFile ? std::string(kNotALockFile)
                                                   : attempt.untrusted
                                                       ? ForeignLockFileText(attempt.foreignOwner)
                                                       : platform::SystemErrorText(attempt.error));
  }
  // The lock may have been free although a tool was found running. A refused seat gives it back,
  // or it would keep others out while burning nothing.
  if (!seat.taken()) {
    seat.lock.reset();
  }
  return seat;
}

}  // namespace q73::programming
