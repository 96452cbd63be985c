#include "record/record_chain.h"

#include "conversion/line_file.h"
#include "conversion/texts.h"
#include "platform/file_system.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "record/line_reader.h"
#include "record/record_format.h"
#include "record/texts.h"

namespace q73::record {

bool ChainChecker::Broken(std::string_view why) {
  check_.why = why;
  check_.brokenLine = number_;
  return false;
}

bool ChainChecker::AddLine(std::string_view line, bool ended) {
  ++number_;
  if (!ended) {
    return Broken(kLineNotEnded);
  }
  BurnRecord record;
  size_t columns = 0;
  const LineKind kind = ReadRecordLine(line, record, &columns);
  if (kind == LineKind::kHeader) {
    // First, or second after the newer header that replaced an older one.
    const bool older = HeaderColumns(line).value_or(0) <= kLastUnchainedColumnCount;
    if (number_ == 1 || (number_ == 2 && older && !olderHeader_)) {
      olderHeader_ = olderHeader_ || older;
      return true;
    }
    return Broken(kHeaderOutOfPlace);
  }
  if (number_ == 1) {
    return Broken(kNoHeader);
  }
  switch (kind) {
    case LineKind::kHeader:  // Told above.
      break;
    case LineKind::kBlank:
      return Broken(kBlankLine);
    case LineKind::kUnreadable:
      return Broken(kLineUnreadable);
    case LineKind::kRecord:
      break;
  }
  const std::optional<std::string_view> body = LineBody(line, columns);
  if (!body) {
    if (check_.chained > 0) {
      return Broken(kChainMissingAfterChained);
    }
    if (!olderHeader_) {
      return Broken(kChainMissingUnderNewHeader);
    }
    ++check_.unchained;
    return true;
  }
  if (!platform::IsSha256Text(record.chain)) {
    return Broken(kChainNotAChain);
  }
  if (ChainAfter(previous_, *body) != record.chain) {
    return Broken(kChainDoesNotFollow);
  }
  previous_ = record.chain;
  check_.lastChain = record.chain;
  check_.headFound = check_.headFound || record.chain == head_;
  ++check_.chained;
  return true;
}

ChainCheck CheckRecordChain(const std::string& recordPath, std::string_view head) {
  ChainChecker checker(head);
  const platform::UniqueHandle file = platform::OpenForReading(recordPath);
  if (!file) {
    ChainCheck check;
    check.why = conversion::FileFailure(conversion::kOpenFileFailed, recordPath,
                                        platform::LastSystemError())
                    .error;
    return check;
  }
  const LinesRead read = ForEachLineForward(
      file, 0, [&](const FileLine& line) { return checker.AddLine(line.text, line.ended); });
  ChainCheck check = checker.check();
  check.opened = read != LinesRead::kReadFailed;
  if (!check.opened) {
    check.why = conversion::FileFailure(conversion::kReadFileFailed, recordPath,
                                        platform::LastSystemError())
                    .error;
  }
  return check;
}

std::optional<std::string> ChainBefore(BackwardLines& lines) {
  BurnRecord record;
  while (const std::optional<FileLine> line = lines.Next()) {
    switch (ReadRecordLine(line->text, record)) {
      case LineKind::kBlank:
      case LineKind::kUnreadable:
        continue;
      case LineKind::kHeader:
        return std::string(kChainStart);
      case LineKind::kRecord:
        return record.chain.empty() ? std::string(kChainStart) : record.chain;
    }
  }
  if (lines.failed()) {
    return std::nullopt;
  }
  return std::string(kChainStart);
}

bool ChainFollows(std::string_view line, std::string_view previous) {
  BurnRecord record;
  size_t columns = 0;
  if (ReadRecordLine(line, record, &columns) != LineKind::kRecord) {
    return false;
  }
  const std::optional<std::string_view> body = LineBody(line, columns);
  return body && platform::IsSha256Text(record.chain) &&
         ChainAfter(previous, *body) == record.chain;
}

std::string ChainCheckText(const ChainCheck& check) {
  if (!check.opened) {
    return check.why;
  }
  if (check.brokenLine > 0) {
    return ChainBrokenText(check.brokenLine, check.why);
  }
  std::string text = ChainIntactText(check.chained, check.lastChain);
  if (check.unchained > 0) {
    text += UnchainedLinesText(check.unchained);
  }
  return text;
}

}  // namespace q73::record
