#include <windows.h>

#include "platform/text_decoding.h"
#include "platform/utf16_win32.h"

namespace q73::platform {

std::string AnsiToUtf8(std::string_view bytes) {
  return Narrow(WidenFrom(CP_ACP, bytes));
}

}  // namespace q73::platform
