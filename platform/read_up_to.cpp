/*
 * Reads a file in pieces, either onward from where the handle stands or from a given offset, and
 * hands back fewer bytes when the file ends first.
 */
#include "platform/file_system.h"

namespace q73::platform {

std::string ReadUpTo(const UniqueHandle& file, size_t limit) {
  std::string bytes;
  char block[64 * 1024];
  // A read error ends the loop just as the end of the file does: the bytes read so far are
  // returned, and a caller cannot tell the two apart.
  for (std::ptrdiff_t count = 0;
       file && bytes.size() < limit && (count = ReadSome(file, block, sizeof block)) > 0;) {
    bytes.append(block, static_cast<size_t>(count));
  }
  return bytes;
}

std::optional<std::string> ReadBytesAt(const UniqueHandle& file, std::uint64_t offset,
                                       size_t size) {
  std::string bytes(size, '\0');
  size_t have = 0;
  while (have < size) {
    // One read may bring less than asked for, so the next goes on at offset + have until size is
    // reached or a count of 0 marks the end.
    const std::ptrdiff_t count = ReadAt(file, offset + have, bytes.data() + have, size - have);
    if (count < 0) {
      return std::nullopt;
    }
    if (count == 0) {
      break;
    }
    have += static_cast<size_t>(count);
  }
  // Cuts off the zero bytes that were never filled.
  bytes.resize(have);
  return bytes;
}

}  // namespace q73::platform
