#include "platform/file_version.h"

namespace q73::platform {

std::string FileVersion(const std::string&) {
  return {};  // ELF programs carry no version resource.
}

}  // namespace q73::platform
