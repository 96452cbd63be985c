/*
 * Repeats a start that fails for a passing reason, and makes up names for output files.
 */
#include "platform/process_runner.h"

#include <atomic>
#include <thread>

#include "platform/paths.h"
#include "platform/system_identity.h"

namespace q73::platform {

StartResult StartAgainOn(unsigned long passingError, int tries, std::chrono::milliseconds pause,
                         const std::function<StartResult()>& start) {
  StartResult started = start();
  // The first start counts as a try: 3 tries mean at most two pauses, none after the last failure.
  for (int tried = 1; !started.process && started.error == passingError && tried < tries; ++tried) {
    std::this_thread::sleep_for(pause);
    started = start();
  }
  return started;
}

std::string NewOutputFilePath(const std::string& folder, const std::string& program) {
  // Atomic, so that calls from several threads get different numbers.
  static std::atomic<unsigned> counter{0};
  return folder + FileStem(program) + "-output-" + std::to_string(CurrentProcessId()) + "-" +
         std::to_string(++counter) + ".txt";
}

}  // namespace q73::platform
