/*
 * Reads a file through one descriptor that the object owns; fd_ is -1 while nothing is open, and
 * Read and Close test for that.
 */
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/file_reader.h"

namespace q73::platform {

FileReader::~FileReader() {
  Close();
}

bool FileReader::Open(const std::string& path) {
  Close();
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    return false;
  }
  struct stat info {};
  // A directory can be opened with O_RDONLY, so it has to be refused here.
  if (fstat(fd, &info) != 0 || S_ISDIR(info.st_mode)) {
    close(fd);
    return false;
  }
  fd_ = fd;
  return true;
}

std::ptrdiff_t FileReader::Read(void* buffer, size_t size) {
  if (fd_ < 0) {
    return -1;
  }
  for (;;) {
    const ssize_t count = read(fd_, buffer, size);
    // EINTR means a signal came before any byte was read: try again.
    if (count >= 0 || errno != EINTR) {
      return count;
    }
  }
}

void FileReader::Close() {
  if (fd_ >= 0) {
    close(fd_);
    fd_ = -1;
  }
}

}  // namespace q73::platform
