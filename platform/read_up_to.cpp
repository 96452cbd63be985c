#include "platform/file_system.h"

namespace q73::platform {

std::string ReadUpTo(const UniqueHandle& file, size_t limit) {
  std::string bytes;
  char block[64 * 1024];
  for (std::ptrdiff_t count = 0;
       file && bytes.size() < limit && (count = ReadSome(file, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<size_t>(count));
  }
  return bytes;
}

}  // namespace q73::platform
