#include <windows.h>

#include "platform/text_decoding.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

std::string AnsiToUtf8(std::string_view bytes, bool* lossy) {
  if (lossy != nullptr) {
    // A byte sequence the code page does not define makes the strict conversion fail.
    *lossy = !bytes.empty() && MultiByteToWideChar(CP_ACP, MB_ERR_INVALID_CHARS, bytes.data(),
                                                   static_cast<int>(bytes.size()), nullptr, 0) == 0;
  }
  return Narrow(WidenFrom(CP_ACP, bytes));
}

}  // namespace q73::platform
