// Appends to a file that other processes append to as well: under an exclusive lock, each
// addition whole, flushed to disk before the lock goes. What is in the file is never
// rewritten.
#pragma once

#include <string>
#include <string_view>

namespace q73::platform {

// Appends bytes to path, created when missing; a new or empty file first gets header. False
// with an OS error code in error when the file cannot be opened, locked or written.
bool AppendLocked(const std::string& path, std::string_view header, std::string_view bytes,
                  unsigned long& error);

}  // namespace q73::platform
