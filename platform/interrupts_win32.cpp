#include <windows.h>

#include <atomic>

#include "platform/console.h"
#include "platform/interrupts.h"
#include "platform/unique_handle.h"

namespace q73::platform {

namespace {

std::string message;
std::atomic<int> received{0};
// Set when the hold ends: a closed console's handler waits for it.
HANDLE ended = nullptr;

BOOL WINAPI Say(DWORD event) {
  received.fetch_add(1, std::memory_order_relaxed);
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
  received = 0;
  ended = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  SetConsoleCtrlHandler(Say, TRUE);
}

HoldOffInterrupts::~HoldOffInterrupts() {
  SetConsoleCtrlHandler(Say, FALSE);
  SetEvent(ended);
}

int HoldOffInterrupts::Received() {
  return received.load(std::memory_order_relaxed);
}

}  // namespace q73::platform
