#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "platform/interrupts.h"

namespace q73::platform {

namespace {

// What the handler writes: set before the handlers go in, read only by them.
char message[1024];
size_t messageLength = 0;

constexpr int kHeldOff[] = {SIGINT, SIGTERM, SIGHUP};
struct sigaction before[std::size(kHeldOff)];
struct sigaction pipeBefore;

void Say(int) {
  // write() is safe in a handler; a terminal that is gone makes it fail, which is fine.
  const ssize_t ignored = write(STDERR_FILENO, message, messageLength);
  (void)ignored;
}

}  // namespace

HoldOffInterrupts::HoldOffInterrupts(std::string text) {
  messageLength = std::min(text.size(), sizeof message);
  std::memcpy(message, text.data(), messageLength);
  struct sigaction say {};
  say.sa_handler = Say;
  sigemptyset(&say.sa_mask);
  say.sa_flags = SA_RESTART;
  for (size_t i = 0; i < std::size(kHeldOff); ++i) {
    sigaction(kHeldOff[i], &say, &before[i]);
  }
  // A reader of our output that went away must not end us either: the write just fails.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGPIPE, &ignore, &pipeBefore);
}

HoldOffInterrupts::~HoldOffInterrupts() {
  for (size_t i = 0; i < std::size(kHeldOff); ++i) {
    sigaction(kHeldOff[i], &before[i], nullptr);
  }
  sigaction(SIGPIPE, &pipeBefore, nullptr);
}

}  // namespace q73::platform
