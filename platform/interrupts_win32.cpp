#include <windows.h>

#include "platform/console.h"
#include "platform/interrupts.h"

namespace q73::platform {

namespace {

std::string message;
// Set when the hold ends: a closed console's handler waits for it. One for the process, made
// by the first hold, so that a handler still waiting never finds it gone.
HANDLE ended = nullptr;

BOOL WINAPI Say(DWORD event) {
  WriteError(message);
  if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT) {
    // The system ends the process once this returns, or after its own few seconds: wait here
    // for the burn's end as long as it lets us.
    WaitForSingleObject(ended, INFINITE);
  }
  return TRUE;
}

}  // namespace

HoldOffInterrupts::HoldOffInterrupts(std::string text) {
  message = std::move(text);
  if (ended == nullptr) {
    ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  } else {
    ResetEvent(ended);
  }
  SetConsoleCtrlHandler(Say, TRUE);
}

HoldOffInterrupts::~HoldOffInterrupts() {
  SetConsoleCtrlHandler(Say, FALSE);
  SetEvent(ended);
}

}  // namespace q73::platform
