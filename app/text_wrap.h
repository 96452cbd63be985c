// Lines of a text as a narrow area shows them, broken only where a reader expects: at blanks
// and after punctuation, never inside a word such as 批号 or a serial number. A piece wider
// than the area alone is broken between characters.
#pragma once

#include <functional>
#include <string>

namespace q73::app {

// width(text): how wide a piece of text is; fits within most (a blank at a line's end not
// counted). The lines joined by "\n"; without the "\n" added they are the text again.
std::string WrapText(const std::string& text, int most,
                     const std::function<int(const std::string&)>& width);

}  // namespace q73::app
