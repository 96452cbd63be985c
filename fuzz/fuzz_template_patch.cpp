// Template patching: a parameter text and a template in, the output file's bytes out. The
// first two bytes give the parameter text's length (little-endian), the rest after it is
// the template. The
// output has exactly the template's lines, each ending with CR LF, and each line is the
// template's own or a parameter record.
#include <unistd.h>
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "conversion/parameter_conversion.h"
#include "conversion/template_patch.h"
#include "fuzz/fuzz_check.h"

namespace {

// The template's lines by the same rules the reader uses.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < bytes.size()) {
    size_t end = bytes.find('\n', start);
    std::string line =
        bytes.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (end != std::string::npos && !line.empty() && line.back() == '\r')
      line.pop_back();
    lines.push_back(line);
    if (end == std::string::npos)
      break;
    start = end + 1;
  }
  return lines;
}

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/q73-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern));
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2)
    return 0;
  const std::string bytes(reinterpret_cast<const char*>(data) + 2, size - 2);
  const size_t textLength = std::min<size_t>(bytes.size(), data[0] | (data[1] << 8));
  const std::string parameterText = bytes.substr(0, textLength);
  const std::string templateBytes = bytes.substr(textLength);

  const auto list = q73::conversion::CollectParameterRecords(parameterText);
  if (!list.ok)
    return 0;
  const std::string templatePath = Folder() + "/q73_parameters.hex";
  const std::string outputPath = Folder() + "/dst_q73_parameters.hex";
  std::ofstream(templatePath, std::ios::binary | std::ios::trunc) << templateBytes;
  const auto patched = q73::conversion::PatchTemplateFile(templatePath, outputPath, list.records);
  FUZZ_CHECK(patched.ok);

  std::ifstream in(outputPath, std::ios::binary);
  std::stringstream output;
  output << in.rdbuf();
  const std::string outputBytes = output.str();
  const std::vector<std::string> templateLines = Lines(templateBytes);
  std::vector<std::string> outputLines;
  size_t start = 0;
  while (start < outputBytes.size()) {
    const size_t end = outputBytes.find("\r\n", start);
    FUZZ_CHECK(end != std::string::npos);  // Every line ends with CR LF.
    outputLines.push_back(outputBytes.substr(start, end - start));
    start = end + 2;
  }
  FUZZ_CHECK(outputLines.size() == templateLines.size());
  const std::set<std::string> records(list.records.begin(), list.records.end());
  for (size_t i = 0; i < outputLines.size(); ++i) {
    FUZZ_CHECK(outputLines[i] == templateLines[i] || records.count(outputLines[i]) == 1);
  }
  return 0;
}
