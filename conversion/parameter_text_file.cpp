#include "conversion/parameter_text_file.h"

#include "conversion/messages.h"
#include "platform/file_reader.h"
#include "platform/text_line_reader.h"

namespace q73::conversion {

ParameterText ReadParameterTextFile(const std::string& path) {
  ParameterText result;
  platform::FileReader file;
  if (!file.Open(path)) {
    result.error = std::string(kOpenFileFailed) + path;
    return result;
  }
  platform::TextLineReader reader(file);
  std::string line;
  for (;;) {
    const auto read = reader.ReadLine(line);
    if (read == platform::TextLineReader::Result::kEnd) {
      break;
    }
    if (read == platform::TextLineReader::Result::kError) {
      result.text.clear();
      result.error = std::string(kReadFileFailed) + path;
      return result;
    }
    result.text += line;
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
