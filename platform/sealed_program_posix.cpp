#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sealed_program.h"

namespace q73::platform {

namespace {

constexpr int kSeals = F_SEAL_WRITE | F_SEAL_GROW | F_SEAL_SHRINK | F_SEAL_SEAL;

// Executable whatever vm.memfd_noexec says (MFD_EXEC, Linux 6.3); older kernels know no such
// flag, and their memory files are executable anyway.
constexpr unsigned kExecutable = 0x0010U;

UniqueHandle NewMemoryFile(const std::string& name) {
  const unsigned flags = MFD_CLOEXEC | MFD_ALLOW_SEALING;
  UniqueHandle file(memfd_create(name.c_str(), flags | kExecutable));
  if (!file && errno == EINVAL) {
    file = UniqueHandle(memfd_create(name.c_str(), flags));
  }
  // Never one of the standard descriptors, which the program gets as its input and output.
  if (file && file.get() <= STDERR_FILENO) {
    file = UniqueHandle(fcntl(file.get(), F_DUPFD_CLOEXEC, STDERR_FILENO + 1));
  }
  return file;
}

}  // namespace

FixedProgram FixProgram(UniqueHandle held, const std::string& path) {
  if (!held || !Rewind(held)) {
    return {};
  }
  UniqueHandle copy = NewMemoryFile(FileNameOf(path));
  if (!copy) {
    return {};
  }
  char buffer[64 * 1024];
  for (;;) {
    const std::ptrdiff_t read = ReadSome(held, buffer, sizeof buffer);
    if (read < 0) {
      return {};
    }
    if (read == 0) {
      break;
    }
    if (!WriteAll(copy, buffer, static_cast<size_t>(read))) {
      return {};
    }
  }
  if (fcntl(copy.get(), F_ADD_SEALS, kSeals) != 0 || !Rewind(copy)) {
    return {};
  }
  FixedProgram fixed;
  fixed.file = std::move(copy);
  return fixed;
}

bool IsFixedProgram(const UniqueHandle& file) {
  const int seals = file ? fcntl(file.get(), F_GET_SEALS) : -1;  // -1 for a file on disk.
  return seals >= 0 && (seals & kSeals) == kSeals;
}

}  // namespace q73::platform
