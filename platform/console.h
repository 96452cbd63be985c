// Text for the user on stdout and stderr. UTF-8 inside; a Windows console gets it as
// UTF-16 so Chinese shows whatever its code page, a pipe or file gets the UTF-8 bytes.
//
// Whatever is written is shown as text: a name's control characters (an escape that recolours,
// a bell, a CR that sends the cursor back over the line that says 失败) come out as U+FFFD and
// bytes that are no UTF-8 as \xNN; line ends and tabs stay.
#pragma once

#include <string>
#include <string_view>

namespace q73::platform {

void WriteOut(std::string_view text);
void WriteError(std::string_view text);
// On a terminal, the line under the cursor written over with text (the seconds a burn has run);
// an empty text clears it.
void RewriteErrorLine(std::string_view text);
// Whether stderr is a terminal (a console on Windows), where a line may be rewritten.
bool ErrorIsTerminal();
// Whether anything written to stdout failed to get there (a full disk, a closed pipe).
bool OutputFailed();

// text as the console shows it (above).
std::string ConsoleText(std::string_view text);

}  // namespace q73::platform
