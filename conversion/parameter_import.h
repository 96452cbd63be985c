// The import: a parameter text file in, the patched template out.
//
//   ImportParameterFile({params, templateFile, output}, [](const SectionRejection& r) {...});
//
// Rejected sections (not exactly 100 values) are reported through the callback, in order,
// before anything is written; their template lines stay as they are. The output is written
// whole or not at all.
#pragma once

#include <functional>
#include <string>

#include "conversion/parameter_conversion.h"

namespace q73::conversion {

struct ImportFiles {
  std::string parameterFile;
  std::string templateFile;
  std::string outputFile;
};

struct ImportResult {
  bool ok = false;
  std::string error;  // When not ok: the message for the user; nothing was written.
  int rejectedSections = 0;
};

ImportResult ImportParameterFile(const ImportFiles& files,
                                 const std::function<void(const SectionRejection&)>& onRejected);

}  // namespace q73::conversion
