// While a burn's tool runs, a console program must not end half-way: the device would be
// left half-written and the record without the attempt's end.
//
//   { HoldOffInterrupts hold(message);  ... the burn ... }
//
// While the object lives, Ctrl+C, Ctrl+Break, a terminal or console closed and a polite request
// to end (SIGTERM, SIGHUP) do not end the process: each writes message on stderr instead, and
// the program goes on. A Windows console that is closed ends the process after a few seconds
// whatever it does; until then the process goes on too. Nothing holds off a kill that cannot
// be refused (SIGKILL, Task Manager).
#pragma once

#include <string>

namespace q73::platform {

class HoldOffInterrupts {
 public:
  explicit HoldOffInterrupts(std::string message);
  ~HoldOffInterrupts();
  HoldOffInterrupts(const HoldOffInterrupts&) = delete;
  HoldOffInterrupts& operator=(const HoldOffInterrupts&) = delete;
};

}  // namespace q73::platform
