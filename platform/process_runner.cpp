#include "platform/process_runner.h"

#include <atomic>

#include "platform/paths.h"
#include "platform/system_identity.h"

namespace q73::platform {

std::string NewOutputFilePath(const std::string& folder, const std::string& program) {
  static std::atomic<unsigned> counter{0};
  return folder + FileStem(program) + "-output-" + std::to_string(CurrentProcessId()) + "-" +
         std::to_string(++counter) + ".txt";
}

}  // namespace q73::platform
