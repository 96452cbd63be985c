/*
 * Walks a record from its first line and works out each chain value again from the one before it,
 * beginning with kChainStart, until the end or the first line that does not follow.
 * CheckRecordChain gathers the figures and ChainCheckText puts them into words for the user.
 */
#include "programming/record_chain.h"

#include "conversion/line_file.h"
#include "programming/record_format.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

// Capital hex digits do not count: a chain is compared as text, so it has one spelling.
bool IsChain(std::string_view text) {
  return text.size() == kChainStart.size() &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

}  // namespace

ChainCheck CheckRecordChain(const std::string& recordPath, std::string_view head) {
  ChainCheck check;
  std::string previous(kChainStart);
  size_t number = 0;
  BurnRecord record;
  const conversion::FileResult read =
      conversion::ForEachLine(recordPath, [&](std::string_view line) {
        // Header, blank and unreadable lines are counted too, so brokenLine is the line's place in
        // the file, starting at 1; 0 is left to mean that no line broke.
        ++number;
        switch (ReadRecordLine(line, record)) {
          case LineKind::kHeader:
          case LineKind::kBlank:
            return true;
          case LineKind::kUnreadable:
            ++check.unreadable;
            return true;
          case LineKind::kRecord:
            break;
        }
        const std::optional<std::string_view> body = LineBody(line);
        if (!body) {
          // Lines without a chain are accepted only ahead of the first chained one. They leave
          // previous as it is, so after two such lines the first chained line must still follow
          // from kChainStart.
          if (check.chained > 0) {
            check.why = kChainMissingAfterChained;
          } else {
            ++check.unchained;
            return true;
          }
        } else if (!IsChain(record.chain)) {
          check.why = kChainNotAChain;
        } else if (ChainAfter(previous, *body) != record.chain) {
          check.why = kChainDoesNotFollow;
        }
        if (!check.why.empty()) {
          check.brokenLine = number;
          return false;
        }
        previous = record.chain;
        check.lastChain = record.chain;
        // Once found, head stays found while later lines move lastChain on. A line gets here only
        // after its own chain has been verified.
        check.headFound = check.headFound || record.chain == head;
        ++check.chained;
        return true;
      });
  check.opened = read.ok;
  if (!read.ok) {
    check.why = read.error;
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

}  // namespace q73::programming
