#include "programming/tool_identity.h"

#include <map>
#include <mutex>

#include "platform/file_system.h"
#include "platform/file_version.h"
#include "platform/sha256.h"

namespace q73::programming {

ToolIdentity IdentifyTool(const std::string& toolPath) {
  struct Known {
    platform::FileStamp stamp;
    ToolIdentity identity;
  };
  static std::mutex mutex;
  static std::map<std::string, Known> known;
  const std::optional<platform::FileStamp> stamp = platform::StampOf(toolPath);
  if (!stamp) {
    return {};
  }
  {
    const std::lock_guard<std::mutex> lock(mutex);
    if (const auto found = known.find(toolPath);
        found != known.end() && found->second.stamp == *stamp) {
      return found->second.identity;
    }
  }
  const ToolIdentity identity{platform::Sha256OfFile(toolPath).value_or(""),
                              platform::FileVersion(toolPath)};
  const std::lock_guard<std::mutex> lock(mutex);
  known[toolPath] = {*stamp, identity};
  return identity;
}

}  // namespace q73::programming
