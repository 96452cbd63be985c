// The Windows command-line rules (those of the C runtime and CommandLineToArgvW), so that
// a path reaches a program as one argument and POSIX can hand a tool the same argv that
// Windows would.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q73::platform {

// The argument as it must stand in a command line to come back unchanged: as it is when
// it holds no blank, tab or double quote and is not empty, otherwise in double quotes
// with backslashes and quotes escaped.
std::string QuoteWindowsArgument(std::string_view argument);

// The arguments of a command line that follows the program name.
std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine);

}  // namespace q73::platform
