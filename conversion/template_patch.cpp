/*
 * Copies the template to the output line by line, putting a parameter record in place of a line
 * with the same prefix. TemplatePatcher decides for each line and remembers whether the upper
 * address is zero, so lines must reach it in file order. PatchTemplateFile gathers the results in
 * a buffer, hashes and writes them block by block, and commits only at the end.
 */
#include "conversion/template_patch.h"

#include "conversion/hex_digit.h"
#include "conversion/line_file.h"
#include "conversion/parameter_records.h"
#include "conversion/texts.h"
#include "platform/atomic_file_writer.h"
#include "platform/file_system.h"
#include "platform/sha256_engine.h"
#include "platform/system_error.h"

namespace q73::conversion {

namespace {

// The value of an extended segment (02) or linear (04) address record, or -1 for any
// other line. ":02000004HHHHCC".
int ExtendedAddressValue(std::string_view line) {
  // The value ends at the 13th character, so a shorter line cannot hold one; the checksum is not
  // looked at. ":020000040001F9" gives 1.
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
      // A record equal to the template line still matches but is not counted as a change. The view
      // returned next points into records_, which must therefore outlive its use.
      linesChanged_ += record != line ? 1 : 0;
      return record;
    }
  }
  return line;
}

FileResult PatchTemplateFile(const std::string& templatePath, const std::string& outputPath,
                             const std::vector<std::string>& records, PatchSummary* summary) {
  const platform::UniqueHandle input = platform::OpenForReading(templatePath);
  if (!input) {
    return FileFailure(kOpenFileFailed, templatePath, platform::LastSystemError());
  }
  platform::AtomicFileWriter output;
  if (!output.Create(outputPath)) {
    return FileFailure(kOpenFileFailed, outputPath, output.error());
  }

  TemplatePatcher patcher(records);
  platform::Sha256Engine digest;
  std::string pending;
  // The extra 1024 bytes leave room for the line that fills the block; a longer one just makes the
  // string grow.
  pending.reserve(kOutputBlock + 1024);
  bool written = true;
  auto write = [&] {
    // Hashing the same buffer that is written keeps the digest in step with the output. After one
    // failed write, written stays false and later calls skip the output.
    digest.Update(pending);
    written = written && output.Write(pending.data(), pending.size());
    pending.clear();
    return written;
  };
  const FileResult read = ForEachLineOf(input, templatePath, [&](std::string_view line) {
    pending += patcher.PatchLine(line);
    pending += "\r\n";
    return pending.size() < kOutputBlock || write();
  });
  if (!read.ok) {
    return read;  // The writer removes its temporary file.
  }
  // Writes the rest that did not fill a block. It also returns false when an earlier block failed,
  // so Commit is not reached then.
  if (!write() || !output.Commit()) {
    if (output.error() == platform::FileHeldError()) {
      return {false, std::string(kFileBeingBurnt) + outputPath + std::string(kWaitForTheBurn)};
    }
    return FileFailure(kWriteFileFailed, outputPath, output.error());
  }
  if (summary != nullptr) {
    // The output is already committed here, so a digest that yields no value leaves sha256 empty
    // without failing the patch.
    summary->sha256 = digest.FinishHex().value_or("");
    summary->linesChanged = patcher.linesChanged();
  }
  return {true, {}};
}

}  // namespace q73::conversion
