// Text files as people save them, turned into UTF-8: UTF-8 with or without a byte-order
// mark, UTF-16 with one, or else the system's ANSI code page (what Notepad long saved by
// default; GBK on a Chinese Windows).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace q73::platform {

// The text as UTF-8, without a byte-order mark. Never fails: what cannot be read becomes
// U+FFFD, and lossy, when given, tells whether anything did.
std::string DecodeText(std::string_view bytes, bool* lossy = nullptr);

// The length of the well-formed UTF-8 character that text starts with; 0 when it starts with
// none (a byte that is no UTF-8, a character cut short, an overlong form, a surrogate): the
// one reading of UTF-8 that every check, cut and escape of text here uses.
size_t Utf8CharacterLength(std::string_view text);

// Whether bytes are well-formed UTF-8.
bool IsUtf8(std::string_view bytes);

// The system's ANSI code page to UTF-8: CP_ACP on Windows; elsewhere the character set of
// the user's locale (LANG, LC_ALL, LC_CTYPE). Bytes it cannot read become U+FFFD, and lossy,
// when given, tells whether there were any.
std::string AnsiToUtf8(std::string_view bytes, bool* lossy = nullptr);

// Text for a line of our own from a program's output: UTF-8 as it is when it is valid UTF-8,
// else read in the ANSI code page; control characters (NUL, ESC, ...) become blanks.
std::string CleanOutputText(std::string_view bytes);

// The longest start of utf8 that is at most limit bytes and ends on a character boundary.
std::string_view CutAtCharacter(std::string_view utf8, size_t limit);

}  // namespace q73::platform
