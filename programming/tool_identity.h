// Which programmer burnt it: the digest and file version of the flashloader.exe that ran,
// each worked out once per tool file (the digest of a large tool costs time at every burn
// otherwise) and kept while the file's size and time stay the same.
#pragma once

#include <string>

namespace q73::programming {

struct ToolIdentity {
  std::string sha256;   // Empty when the file cannot be read.
  std::string version;  // Empty when it carries no version.
};

ToolIdentity IdentifyTool(const std::string& toolPath);

}  // namespace q73::programming
