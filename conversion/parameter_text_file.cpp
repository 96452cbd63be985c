/*
 * Collects a file's lines into one string; when reading fails, the part gathered so far is dropped
 * and only the error is returned.
 */
#include "conversion/parameter_text_file.h"

#include "conversion/line_file.h"

namespace q73::conversion {

ParameterText ReadParameterTextFile(const std::string& path) {
  ParameterText result;
  const FileResult read = ForEachLine(path, [&](std::string_view line) {
    result.text += line;
    return true;
  });
  if (!read.ok) {
    result.text.clear();
    result.error = read.error;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
