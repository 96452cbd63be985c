#include <errno.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_system.h"
#include "platform/locked_append.h"

namespace q73::platform {

bool AppendLocked(const std::string& path, std::string_view header, std::string_view bytes,
                  unsigned long& error) {
  const UniqueHandle file(open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0666));
  if (!file) {
    error = static_cast<unsigned long>(errno);
    return false;
  }
  while (flock(file.get(), LOCK_EX) != 0) {
    if (errno != EINTR) {
      error = static_cast<unsigned long>(errno);
      return false;
    }
  }
  struct stat info {};
  std::string whole;
  if (fstat(file.get(), &info) == 0 && info.st_size == 0) {
    whole = header;
  }
  whole += bytes;
  // One write for the whole addition; the lock (released when the file closes) keeps other
  // writers out meanwhile.
  if (!WriteAll(file, whole.data(), whole.size()) || !FlushToDisk(file)) {
    error = static_cast<unsigned long>(errno);
    return false;
  }
  return true;
}

}  // namespace q73::platform
