#include "conversion/template_patch.h"

#include "conversion/hex_digit.h"
#include "conversion/messages.h"
#include "conversion/parameter_records.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_reader.h"
#include "platform/text_line_reader.h"

namespace q73::conversion {

namespace {

// The value of an extended segment (02) or linear (04) address record, or -1 for any
// other line. ":02000004HHHHCC".
int ExtendedAddressValue(std::string_view line) {
  if (line.size() < 13 || line[0] != ':' || line.substr(1, 6) != "020000") {
    return -1;
  }
  if (line.substr(7, 2) != "02" && line.substr(7, 2) != "04") {
    return -1;
  }
  int value = 0;
  for (size_t i = 9; i < 13; ++i) {
    const int digit = HexDigitValue(line[i]);
    if (digit < 0) {
      return -1;
    }
    value = value * 16 + digit;
  }
  return value;
}

constexpr size_t kOutputBlock = 64 * 1024;

}  // namespace

std::string_view TemplatePatcher::PatchLine(std::string_view line) {
  if (line.size() < kRecordPrefixLength || line[0] != ':') {
    return line;  // No record prefix can match.
  }
  const int extendedAddress = ExtendedAddressValue(line);
  if (extendedAddress >= 0) {
    upperAddressIsZero_ = extendedAddress == 0;
    return line;
  }
  if (!upperAddressIsZero_) {
    return line;
  }
  const std::string_view prefix = line.substr(0, kRecordPrefixLength);
  for (const std::string& record : records_) {
    if (std::string_view(record).substr(0, kRecordPrefixLength) == prefix) {
      return record;
    }
  }
  return line;
}

PatchResult PatchTemplateFile(const std::string& templatePath, const std::string& outputPath,
                              const std::vector<std::string>& records) {
  PatchResult result;
  platform::FileReader input;
  if (!input.Open(templatePath)) {
    result.error = std::string(kOpenFileFailed) + templatePath;
    return result;
  }
  platform::AtomicFileWriter output;
  if (!output.Create(outputPath)) {
    result.error = std::string(kOpenFileFailed) + outputPath;
    return result;
  }
  const std::string writeFailed = std::string(kWriteFileFailed) + outputPath;

  platform::TextLineReader reader(input);
  TemplatePatcher patcher(records);
  std::string line;
  std::string pending;
  pending.reserve(kOutputBlock + 1024);
  for (;;) {
    const auto read = reader.ReadLine(line);
    if (read == platform::TextLineReader::Result::kEnd) {
      break;
    }
    if (read == platform::TextLineReader::Result::kError) {
      result.error = std::string(kReadFileFailed) + templatePath;
      return result;  // The writer removes its temporary file.
    }
    pending += patcher.PatchLine(line);
    pending += "\r\n";
    if (pending.size() >= kOutputBlock) {
      if (!output.Write(pending.data(), pending.size())) {
        result.error = writeFailed;
        return result;
      }
      pending.clear();
    }
  }
  if (!output.Write(pending.data(), pending.size()) || !output.Commit()) {
    result.error = writeFailed;
    return result;
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
