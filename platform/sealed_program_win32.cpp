#include "platform/sealed_program.h"

namespace q73::platform {

UniqueHandle FixProgram(UniqueHandle held, const std::string&) {
  return held;  // HoldForReading shares only reading: nobody changes it while it is held.
}

bool IsFixedProgram(const UniqueHandle&) {
  return false;  // Run by its name, which leads to the held file.
}

}  // namespace q73::platform
