#include "programming/tool_identity.h"

#include <mutex>

#include "platform/file_system.h"
#include "platform/file_version.h"
#include "platform/sha256.h"

namespace q73::programming {

namespace {

// The version of the bytes last identified. Reading it costs Windows (and Wine far more) a
// load of the program as data, at every burn, for the same answer.
struct LastVersion {
  std::mutex mutex;
  std::string sha256;
  std::string version;
};

LastVersion& Last() {
  static LastVersion last;
  return last;
}

}  // namespace

ToolIdentity IdentifyTool(const platform::FixedProgram& tool, const std::string& toolPath,
                          const VersionReader& readVersion) {
  ToolIdentity identity;
  if (tool && platform::Rewind(tool.file)) {
    identity.sha256 = platform::Sha256Of(tool.file).value_or("");
  }
  LastVersion& last = Last();
  if (!identity.sha256.empty()) {
    const std::lock_guard<std::mutex> lock(last.mutex);
    if (identity.sha256 == last.sha256) {
      identity.version = last.version;
      return identity;
    }
  }
  // By its name, which leads to the held file on Windows; elsewhere programs carry no version.
  identity.version = readVersion ? readVersion(toolPath) : platform::FileVersion(toolPath);
  // A version that could not be read this time is read again the next.
  if (!identity.sha256.empty() && !identity.version.empty()) {
    const std::lock_guard<std::mutex> lock(last.mutex);
    last.sha256 = identity.sha256;
    last.version = identity.version;
  }
  return identity;
}

}  // namespace q73::programming
