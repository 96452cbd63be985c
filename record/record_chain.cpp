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

bool ChainChecker::AddLine(std::string_view line) {
  ++number_;
  BurnRecord record;
  switch (ReadRecordLine(line, record)) {
    case LineKind::kHeader:
    case LineKind::kBlank:
      return true;
    case LineKind::kUnreadable:
      ++check_.unreadable;
      return true;
    case LineKind::kRecord:
      break;
  }
  const std::optional<std::string_view> body = LineBody(line);
  if (!body) {
    if (check_.chained > 0) {
      check_.why = kChainMissingAfterChained;
    } else {
      ++check_.unchained;
      return true;
    }
  } else if (!platform::IsSha256Text(record.chain)) {
    check_.why = kChainNotAChain;
  } else if (ChainAfter(previous_, *body) != record.chain) {
    check_.why = kChainDoesNotFollow;
  }
  if (!check_.why.empty()) {
    check_.brokenLine = number_;
    return false;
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
  const LinesRead read =
      ForEachLineForward(file, 0, [&](const FileLine& line) { return checker.AddLine(line.text); });
  ChainCheck check = checker.check();
  check.opened = read != LinesRead::kReadFailed;
  if (!check.opened) {
    check.why = conversion::FileFailure(conversion::kReadFileFailed, recordPath,
                                        platform::LastSystemError())
                    .error;
  }
  return check;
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
  if (check.unreadable > 0) {
    text += UnreadableLinesText(check.unreadable);
  }
  return text;
}

}  // namespace q73::record
