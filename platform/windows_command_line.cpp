/*
 * Converts between single arguments and a Windows command line, in both directions. Both functions
 * rest on one rule: backslashes are plain text unless their run ends at a double quote. So the
 * quoting side holds a run back until it sees what follows, and the splitting side counts the run
 * before it looks at the next character.
 */
#include "platform/windows_command_line.h"

namespace q73::platform {

std::string QuoteWindowsArgument(std::string_view argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string_view::npos) {
    return std::string(argument);
  }
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    if (c == '"') {
      // Backslashes before a quote are doubled, and the quote itself escaped.
      quoted.append(backslashes * 2 + 1, '\\');
    } else {
      quoted.append(backslashes, '\\');
    }
    backslashes = 0;
    quoted.push_back(c);
  }
  // Backslashes before the closing quote are doubled so they do not escape it.
  quoted.append(backslashes * 2, '\\');
  quoted.push_back('"');
  return quoted;
}

std::vector<std::string> SplitWindowsCommandLine(std::string_view commandLine) {
  std::vector<std::string> arguments;
  size_t i = 0;
  const size_t size = commandLine.size();
  auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
  for (;;) {
    while (i < size && isBlank(commandLine[i])) {
      ++i;
    }
    if (i >= size) {
      return arguments;
    }
    // Begins at a non-blank, so "" still yields an argument, an empty one; a quote left open runs
    // to the end of the text.
    std::string argument;
    bool inQuotes = false;
    while (i < size && (inQuotes || !isBlank(commandLine[i]))) {
      size_t backslashes = 0;
      while (i < size && commandLine[i] == '\\') {
        ++backslashes;
        ++i;
      }
      if (i < size && commandLine[i] == '"') {
        argument.append(backslashes / 2, '\\');
        if (backslashes % 2 == 1) {
          argument.push_back('"');
          ++i;
        } else if (inQuotes && i + 1 < size && commandLine[i + 1] == '"') {
          // "" inside quotes is a literal quote.
          argument.push_back('"');
          i += 2;
        } else {
          inQuotes = !inQuotes;
          ++i;
        }
        continue;
      }
      argument.append(backslashes, '\\');
      // The run of backslashes may have stopped at the end or at a blank that closes the argument,
      // so both are tested again.
      if (i < size && (inQuotes || !isBlank(commandLine[i]))) {
        argument.push_back(commandLine[i]);
        ++i;
      }
    }
    arguments.push_back(std::move(argument));
  }
}

}  // namespace q73::platform
