#include "programming/tool_identity.h"

#include "platform/file_system.h"
#include "platform/file_version.h"
#include "platform/sha256.h"

namespace q73::programming {

ToolIdentity IdentifyTool(const platform::FixedProgram& tool, const std::string& toolPath) {
  ToolIdentity identity;
  if (tool && platform::Rewind(tool.file)) {
    identity.sha256 = platform::Sha256Of(tool.file).value_or("");
  }
  // By its name, which leads to the held file on Windows; elsewhere programs carry no version.
  identity.version = platform::FileVersion(toolPath);
  return identity;
}

}  // namespace q73::programming
