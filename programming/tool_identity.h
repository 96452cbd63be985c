// Which programmer burnt it: the SHA-256 of the bytes that run (the held file on Windows, its
// sealed copy on Linux: sealed_program.h) and the file version it carries. Worked out at every
// burn from those bytes, never remembered by the file's name, size or time, which someone could
// keep while putting other bytes there. The version is a part of those bytes, so it is read
// again only when they differ from the last ones read.
#pragma once

#include <functional>
#include <string>

#include "platform/sealed_program.h"

namespace q73::programming {

struct ToolIdentity {
  std::string sha256;   // Empty when the bytes cannot be read.
  std::string version;  // Empty when it carries no version.
};

// How a program file's version is read (platform::FileVersion; another in tests).
using VersionReader = std::function<std::string(const std::string& path)>;

ToolIdentity IdentifyTool(const platform::FixedProgram& tool, const std::string& toolPath,
                          const VersionReader& readVersion = {});

}  // namespace q73::programming
