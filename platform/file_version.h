// The version a program file carries in its version resource.
#pragma once

#include <string>

namespace q73::platform {

// "1.0.0.1" from the file version of path's version resource; empty when it has none (and
// always on systems whose programs carry no such resource).
std::string FileVersion(const std::string& path);

}  // namespace q73::platform
