// Reading a parameter text file: its lines, without their line ends, joined with nothing
// between them, so "12" ending one line and "34" starting the next become "1234".
#pragma once

#include <string>

namespace q73::conversion {

struct ParameterText {
  bool ok = false;
  std::string text;
  std::string error;  // When not ok: the message for the user.
};

ParameterText ReadParameterTextFile(const std::string& path);

}  // namespace q73::conversion
