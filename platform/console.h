// Text for the user on stdout and stderr. UTF-8 inside; a Windows console gets it as
// UTF-16 so Chinese shows whatever its code page, a pipe or file gets the UTF-8 bytes.
#pragma once

#include <string_view>

namespace q73::platform {

void WriteOut(std::string_view text);
void WriteError(std::string_view text);
// Whether stderr is a terminal (a console on Windows), where a line may be rewritten.
bool ErrorIsTerminal();

}  // namespace q73::platform
