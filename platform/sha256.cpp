/*
 * Feeds a file, an open handle or bytes in memory to one Sha256Engine per digest and writes the
 * result as hex. A path is opened and passed on to Sha256Of, which reads in blocks of 64 KiB. A
 * failed read or engine step gives nothing, not the digest of part of the input.
 */
#include "platform/sha256.h"

#include "platform/file_system.h"
#include "platform/sha256_engine.h"

namespace q73::platform {

std::optional<std::string> Sha256Engine::FinishHex() {
  const std::optional<Digest> digest = Finish();
  if (!digest) {
    return std::nullopt;
  }
  return HexText(std::string_view(reinterpret_cast<const char*>(digest->data()), digest->size()));
}

std::string HexText(std::string_view bytes) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string hex;
  for (const char c : bytes) {
    // Made unsigned first: a negative char would index before kHex. 0xAB gives 0xA, then 0xB:
    // "ab".
    hex += kHex[static_cast<unsigned char>(c) >> 4];
    hex += kHex[static_cast<unsigned char>(c) & 0x0F];
  }
  return hex;
}

std::optional<std::string> Sha256OfFile(const std::string& path) {
  const UniqueHandle file = OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  return Sha256Of(file);
}

std::optional<std::string> Sha256Of(const UniqueHandle& file) {
  Sha256Engine engine;
  char block[64 * 1024];
  for (;;) {
    const std::ptrdiff_t count = ReadSome(file, block, sizeof block);
    if (count < 0) {
      return std::nullopt;
    }
    // The end of the file; an empty one gets here at once and gives the digest of no bytes.
    if (count == 0) {
      break;
    }
    if (!engine.Update(std::string_view(block, static_cast<size_t>(count)))) {
      return std::nullopt;
    }
  }
  return engine.FinishHex();
}

std::optional<std::string> Sha256OfBytes(std::string_view bytes) {
  Sha256Engine engine;
  if (!engine.Update(bytes)) {
    return std::nullopt;
  }
  return engine.FinishHex();
}

// Nothing marks where a piece ends: "ab", "c" gives the same digest as "abc".
std::optional<std::string> Sha256OfBytes(const std::vector<std::string>& pieces) {
  Sha256Engine engine;
  for (const std::string& piece : pieces) {
    if (!engine.Update(piece)) {
      return std::nullopt;
    }
  }
  return engine.FinishHex();
}

}  // namespace q73::platform
