// Quoting for the Windows command line: quote, then split by the Windows rules, gives the
// original argument back; a burn's parameter text gives program, the path and -v.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/windows_command_line.h"
#include "programming/flash_tool.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string argument(reinterpret_cast<const char*>(data), size);
  if (argument.find('\0') != std::string::npos)
    return 0;  // A command line cannot hold NUL.
  const auto split =
      q73::platform::SplitWindowsCommandLine(q73::platform::QuoteWindowsArgument(argument));
  FUZZ_CHECK(split.size() == 1 && split[0] == argument);

  // Paths never hold double quotes and are never empty; with those, the tool gets the path
  // as one argument.
  if (!argument.empty() && argument.find('"') == std::string::npos &&
      argument.find_first_not_of(" \t") != std::string::npos) {
    const auto arguments =
        q73::platform::SplitWindowsCommandLine(q73::programming::ComposeToolParameters(argument));
    FUZZ_CHECK(arguments.size() == 3 && arguments[0] == "program" && arguments[1] == argument &&
               arguments[2] == "-v");
  }
  return 0;
}
