/*
 * Converts between UTF-8 or code page text and UTF-16. Each conversion calls the system twice:
 * once to count, once to fill a string of that size.
 */
#include "platform/utf16_win32.h"

#include <windows.h>

namespace q73::platform {

std::wstring WidenFrom(unsigned codePage, std::string_view text) {
  // The system call treats a size of 0 as an error, so empty text is answered here.
  if (text.empty()) {
    return {};
  }
  const int size = static_cast<int>(text.size());
  // With an explicit size no terminator is counted, and NULs inside the text are kept. A failure
  // counts 0 and gives an empty string.
  const int length = MultiByteToWideChar(codePage, 0, text.data(), size, nullptr, 0);
  std::wstring wide(static_cast<size_t>(length), L'\0');
  MultiByteToWideChar(codePage, 0, text.data(), size, wide.data(), length);
  return wide;
}

std::wstring Widen(std::string_view utf8) {
  return WidenFrom(CP_UTF8, utf8);
}

std::string Narrow(std::wstring_view utf16) {
  if (utf16.empty()) {
    return {};
  }
  const int size = static_cast<int>(utf16.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(length), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), size, narrow.data(), length, nullptr, nullptr);
  return narrow;
}

std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv) {
  std::vector<std::string> arguments;
  for (int i = 0; i < argc; ++i) {
    arguments.push_back(Narrow(argv[i]));
  }
  return arguments;
}

}  // namespace q73::platform
