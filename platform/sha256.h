// SHA-256 of a file's bytes, by the system's own cryptography: BCrypt on Windows, OpenSSL's
// libcrypto elsewhere.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/unique_handle.h"

namespace q73::platform {

// 64 lower-case hex digits, or nothing when the file cannot be read.
std::optional<std::string> Sha256OfFile(const std::string& path);
// The same of a file already open for reading, from where it stands to its end.
std::optional<std::string> Sha256Of(const UniqueHandle& file);
// The same of bytes in memory.
std::optional<std::string> Sha256OfBytes(std::string_view bytes);
// Of the pieces one after another.
std::optional<std::string> Sha256OfBytes(const std::vector<std::string>& pieces);

// Bytes as lower-case hex digits, as a digest is written.
std::string HexText(std::string_view bytes);

// Whether text is a SHA-256 as these give it: 64 lower-case hex digits.
inline bool IsSha256Text(std::string_view text) {
  return text.size() == 64 && text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace q73::platform
