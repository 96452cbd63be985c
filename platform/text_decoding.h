// Text files as people save them, turned into UTF-8: UTF-8 with or without a byte-order
// mark, UTF-16 with one, or else the system's ANSI code page (what Notepad long saved by
// default; GBK on a Chinese Windows).
#pragma once

#include <string>
#include <string_view>

namespace q73::platform {

// The text as UTF-8, without a byte-order mark. Never fails: what cannot be read becomes
// U+FFFD.
std::string DecodeText(std::string_view bytes);

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// The system's ANSI code page to UTF-8: CP_ACP on Windows; elsewhere the character set of
// the user's locale (LANG, LC_ALL, LC_CTYPE).
std::string AnsiToUtf8(std::string_view bytes);

}  // namespace q73::platform
