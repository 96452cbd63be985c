// A process that is not our child, by its id and its start: whether it still runs, told apart
// from a later process that got its id, and its end awaited.
//
//   const std::string started = ProcessStart(id);         // "" once it has ended
//   std::unique_ptr<WatchedProcess> p = WatchedProcess::Open(id, started);
//   if (p) { while (!p->Wait(1s)) ...; p->exitCode(); }   // nothing where the system hides it
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace q73::platform {

// What tells the running process id from every other that had or will have that id: its start
// (on Linux also the boot it started in). Empty when no process of that id runs now, or when
// the system does not say.
std::string ProcessStart(long long id);

class WatchedProcess {
 public:
  // The process id that started at start, while it runs; nothing once it has ended (or when
  // the id now names another process).
  static std::unique_ptr<WatchedProcess> Open(long long id, std::string_view start);
  virtual ~WatchedProcess() = default;

  // Waits at most wait for its end; true once it has ended.
  virtual bool Wait(std::chrono::milliseconds wait) = 0;
  // How it ended, where the system tells whoever watches it (Windows); on Linux only its parent
  // learns it: nothing.
  virtual std::optional<std::uint32_t> exitCode() = 0;
};

}  // namespace q73::platform
