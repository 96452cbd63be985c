/*
 * Recomputes the chain of a record's lines, each from its body and the chain before it, to tell
 * whether and where the record breaks. ChainChecker keeps the running state, so lines must reach
 * it in file order from the first, and none after a false return; CheckRecordChain feeds it a
 * whole file. ChainBefore works backward instead, from a place in the file to the nearest chain,
 * which ChainFollows then tests a single line against. Both ways must treat a renewed record's
 * older lines alike, or a line written after them would fail the check.
 */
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

namespace {

// The chain of a renewed record's older part up to end: its older header (the second line) and
// every line after it, each chained as if it were a body. The chain's start when the record
// has no such part (its second line is no older header).
std::optional<std::string> OlderPartChain(const platform::UniqueHandle& file, std::uint64_t end) {
  ForwardLines lines(file, 0, end);
  std::string chain(kChainStart);
  size_t number = 0;
  while (const std::optional<FileLine> line = lines.Next()) {
    ++number;
    if (number == 2) {
      const std::optional<size_t> columns =
          line->overlong ? std::nullopt : HeaderColumns(line->text);
      if (!columns || *columns > kLastUnchainedColumnCount) {
        return std::string(kChainStart);
      }
    }
    // The newer header stays out: for lines N, H, A the result is ChainAfter(ChainAfter(start, H),
    // A), the same value AddReadLine builds up in olderPart_.
    if (number >= 2) {
      chain = ChainAfter(chain, BareLine(line->text));
    }
  }
  // A chain of only the lines read so far would look valid and be wrong, so a failed read gives
  // nothing.
  if (lines.failed()) {
    return std::nullopt;
  }
  return number >= 2 ? chain : std::string(kChainStart);
}

}  // namespace

// Returns false so that callers can return it directly. number_ has been raised for the line at
// hand by then.
bool ChainChecker::Broken(std::string_view why) {
  check_.why = why;
  check_.brokenLine = number_;
  return false;
}

// Keeps the line and reason of the first bad signature and only counts the later ones. Unlike
// Broken it does not end the check: the chain is still followed to the end.
void ChainChecker::BadSignature(std::string_view why) {
  if (check_.badSignatures++ == 0) {
    check_.badSignatureLine = number_;
    check_.badSignatureWhy = why;
  }
}

void ChainChecker::CheckSignatureOf(std::string_view body, const BurnRecord& record, size_t columns,
                                    std::string_view before) {
  check_.lastSigned = columns >= kFirstSignedColumnCount && !record.signature.empty();
  if (!check_.lastSigned) {
    // An unsigned line is accepted until the first signed one and is bad after it, whether its
    // version had no signature or its field is empty.
    if (check_.signedLines > 0) {
      BadSignature(kSignatureMissing);
    }
    return;
  }
  if (check_.signedLines++ == 0) {
    check_.firstSignedLine = number_;
  }
  std::string fingerprint;
  switch (CheckSignature(*keys_, before, SignedPart(body), record.signature, &fingerprint)) {
    case SignatureState::kHolds:
      if (check_.keysFrom.empty() || check_.keysFrom.back().second != fingerprint) {
        check_.keysFrom.emplace_back(number_, fingerprint);
      }
      return;
    case SignatureState::kUnknownKey:
      BadSignature(kSignatureKeyUnknown);
      return;
    case SignatureState::kUnsigned:
    case SignatureState::kDoesNotHold:
      BadSignature(kSignatureDoesNotHold);
      return;
  }
}

bool ChainChecker::AddLine(std::string_view line, bool ended) {
  BurnRecord record;
  size_t columns = 0;
  const LineKind kind = ReadRecordLine(line, record, &columns);
  return AddReadLine(line, ended, kind, record, columns);
}

bool ChainChecker::AddReadLine(std::string_view line, bool ended, LineKind kind,
                               const BurnRecord& record, size_t columns) {
  ++number_;
  // Tested before the kind, so a header or blank line without its end is reported as not ended
  // too.
  if (!ended) {
    return Broken(kLineNotEnded);
  }
  if (kind == LineKind::kHeader) {
    // First, or second after the newer header that replaced an older one.
    const bool older = HeaderColumns(line).value_or(0) <= kLastUnchainedColumnCount;
    if (number_ == 1 || (file_ == File::kRecord && number_ == 2 && older && !olderHeader_)) {
      olderHeader_ = olderHeader_ || older;
      if (number_ == 2) {
        renewed_ = true;
        olderPart_ = ChainAfter(olderPart_, BareLine(line));
      }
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
  // A waiting line of a version that left its chain empty counts as one without a chain.
  if (!body || (file_ == File::kPending && record.chain.empty())) {
    if (check_.chained > 0) {
      return Broken(kChainMissingAfterChained);
    }
    if (file_ == File::kRecord && !olderHeader_) {
      return Broken(kChainMissingUnderNewHeader);
    }
    ++check_.unchained;
    // Without renewal these lines leave no trace in the chain: the first chained line after them
    // follows from kChainStart, which previous_ still holds.
    if (renewed_) {
      olderPart_ = ChainAfter(olderPart_, BareLine(line));
    }
    return true;
  }
  if (!platform::IsSha256Text(record.chain)) {
    return Broken(kChainNotAChain);
  }
  // This version's first line after an older version's lines is chained from them.
  const bool fromOlderPart =
      check_.chained == 0 && renewed_ && columns >= kFirstIdentifiedColumnCount;
  if (ChainAfter(fromOlderPart ? olderPart_ : previous_, *body) != record.chain) {
    // The line would follow if it stood first under the newer header, so what precedes it was put
    // in, and the reason says so instead of blaming the line.
    if (fromOlderPart && ChainAfter(kChainStart, *body) == record.chain) {
      return Broken(kOlderHeaderInserted);
    }
    return Broken(kChainDoesNotFollow);
  }
  if (keys_ != nullptr) {
    CheckSignatureOf(*body, record, columns, fromOlderPart ? olderPart_ : previous_);
  }
  // Replaced only now, since the signature check above reads the chain before this line through a
  // view of previous_.
  previous_ = record.chain;
  if (check_.chained == 0) {
    check_.firstChain = record.chain;
  }
  check_.lastChain = record.chain;
  check_.lastChainLine = number_;
  // The first match is kept. An empty head_ matches nothing, as only chains of SHA-256 form get
  // this far.
  if (check_.headLine == 0 && record.chain == head_) {
    check_.headLine = number_;
  }
  if (alsoLookFor_ != nullptr && alsoLookFor_->contains(record.chain)) {
    check_.heldChains.emplace(record.chain, number_);
  }
  // Raised last: the tests above for the first chained line need it to be 0 while that line is
  // handled.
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
  BurnRecord record;
  const LinesRead read = ForEachLineForward(file, 0, [&](const FileLine& line) {
    size_t columns = 0;
    const LineKind kind = ReadRecordLine(line, record, &columns);
    return checker.AddReadLine(line.text, line.ended, kind, record, columns);
  });
  ChainCheck check = checker.check();
  // A walk stopped at a broken line still counts as opened; only a failed read does not, and its
  // reason then replaces the checker's.
  check.opened = read != LinesRead::kReadFailed;
  if (!check.opened) {
    check.why = conversion::FileFailure(conversion::kReadFileFailed, recordPath,
                                        platform::LastSystemError())
                    .error;
  }
  return check;
}

std::optional<ChainPlace> ChainBefore(const platform::UniqueHandle& file, std::uint64_t end) {
  BackwardLines lines(file, end);
  BurnRecord record;
  auto olderPart = [&]() -> std::optional<ChainPlace> {
    const std::optional<std::string> chain = OlderPartChain(file, end);
    if (!chain) {
      return std::nullopt;
    }
    // The flag is set only when the older part gave a chain of its own; otherwise older and newer
    // lines alike continue from the chain's start.
    return ChainPlace{*chain, *chain != kChainStart};
  };
  while (const std::optional<FileLine> line = lines.Next()) {
    size_t columns = 0;
    switch (ReadRecordLine(*line, record, &columns)) {
      case LineKind::kBlank:
      case LineKind::kUnreadable:
        continue;
      case LineKind::kHeader:
        // A header further down is taken for a renewed record's older one, which OlderPartChain
        // confirms by reading from the front.
        return line->start == 0 ? std::optional(ChainPlace{std::string(kChainStart)}) : olderPart();
      case LineKind::kRecord:
        // Taken as it stands, without recomputing it from the lines before.
        if (!record.chain.empty()) {
          return ChainPlace{record.chain};
        }
        // A line of an older version (or one waiting without a chain).
        return columns <= kLastUnchainedColumnCount
                   ? olderPart()
                   : std::optional(ChainPlace{std::string(kChainStart)});
    }
  }
  // The loop ends the same way at the file's start and on a failed read; only the former may give
  // the chain's start.
  if (lines.failed()) {
    return std::nullopt;
  }
  return ChainPlace{std::string(kChainStart)};
}

bool ChainFollows(std::string_view line, const BurnRecord& record, size_t columns,
                  const ChainPlace& before) {
  const std::optional<std::string_view> body = LineBody(line, columns);
  if (!body || !platform::IsSha256Text(record.chain)) {
    return false;
  }
  // The counterpart of fromOlderPart in AddReadLine: after older lines, a line with fewer than
  // kFirstIdentifiedColumnCount columns follows the chain's start, a wider one the chain of those
  // lines.
  const std::string_view previous = before.afterOlderLines && columns < kFirstIdentifiedColumnCount
                                        ? kChainStart
                                        : std::string_view(before.chain);
  return ChainAfter(previous, *body) == record.chain;
}

bool ChainFollows(std::string_view line, const ChainPlace& before) {
  BurnRecord record;
  size_t columns = 0;
  return ReadRecordLine(line, record, &columns) == LineKind::kRecord &&
         ChainFollows(line, record, columns, before);
}

std::string ChainCheckText(const ChainCheck& check) {
  // Tested first: a record that could not be opened has brokenLine 0 and would otherwise be told
  // as intact.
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
