#include <windows.h>

#include <atomic>

#include "platform/console.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

namespace {

std::atomic<bool> outputFailed{false};

// False when the text could not be written.
bool WriteTo(DWORD which, std::string_view raw) {
  HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || raw.empty()) {
    return true;  // No stdout to write to is not a failure to write.
  }
  const std::string text = ConsoleText(raw);
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    const std::wstring wide = Widen(text);
    DWORD written = 0;
    return WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr) !=
           0;
  }
  DWORD written = 0;
  return WriteFile(handle, text.data(), static_cast<DWORD>(text.size()), &written, nullptr) != 0 &&
         written == text.size();
}

}  // namespace

void WriteOut(std::string_view text) {
  if (!WriteTo(STD_OUTPUT_HANDLE, text)) {
    outputFailed = true;
  }
}

void WriteError(std::string_view text) {
  WriteTo(STD_ERROR_HANDLE, text);
}

void RewriteErrorLine(std::string_view text) {
  // Back to the line's start, blanks over what stood there, and back again.
  HANDLE handle = GetStdHandle(STD_ERROR_HANDLE);
  DWORD written = 0;
  const std::wstring clear = L"\r" + std::wstring(60, L' ') + L"\r";
  WriteConsoleW(handle, clear.data(), static_cast<DWORD>(clear.size()), &written, nullptr);
  WriteTo(STD_ERROR_HANDLE, text);
}

bool ErrorIsTerminal() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_ERROR_HANDLE), &mode) != 0;
}

bool OutputFailed() {
  return outputFailed;
}

}  // namespace q73::platform
