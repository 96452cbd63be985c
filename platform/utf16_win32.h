// UTF-8 inside the program, UTF-16 at the Win32 boundary.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q73::platform {

std::wstring Widen(std::string_view utf8);
// Text in a code page of the system (CP_ACP, CP_OEMCP, ...) as UTF-16.
std::wstring WidenFrom(unsigned codePage, std::string_view text);
std::string Narrow(std::wstring_view utf16);

// The arguments of wmain as UTF-8.
std::vector<std::string> Utf8Arguments(int argc, wchar_t** argv);

}  // namespace q73::platform
