// The record's chain: any lines check without a contradiction; lines written as the record
// writes them (each input line that is no record becomes one's note) check intact; and one
// byte changed in one of them, or one of them removed, breaks the chain there or at the next
// line, unless the line was the last. The first bytes choose the line, the byte and the change.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "record/record_chain.h"
#include "record/record_format.h"

namespace {

using namespace q73::record;

constexpr size_t kMostRecords = 64;

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> lines;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    lines.push_back(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) {
      break;
    }
    start = end + 1;
  }
  return lines;
}

ChainCheck Check(const std::vector<std::string>& lines, std::string_view head) {
  ChainChecker checker(head);
  for (const std::string& line : lines) {
    if (!checker.AddLine(line)) {
      break;
    }
  }
  ChainCheck check = checker.check();
  check.opened = true;
  FUZZ_CHECK(!ChainCheckText(check).empty());
  return check;
}

std::string WithoutLineEnd(std::string line) {
  FUZZ_CHECK(line.size() >= 2 && line.substr(line.size() - 2) == "\r\n");
  line.resize(line.size() - 2);
  return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 5) {
    return 0;
  }
  const size_t pick = data[0] | (data[1] << 8);
  const size_t offset = data[2] | (data[3] << 8);
  const std::uint8_t change = data[4];
  const std::vector<std::string_view> input =
      Lines(std::string_view(reinterpret_cast<const char*>(data) + 5, size - 5));

  // The lines as they are: whatever they hold, the check's parts agree.
  {
    std::vector<std::string> raw(input.begin(), input.end());
    const ChainCheck check = Check(raw, "");
    FUZZ_CHECK((check.brokenLine > 0) == !check.why.empty());
    FUZZ_CHECK(check.brokenLine <= raw.size());
    FUZZ_CHECK(check.lastChain.empty() == (check.chained == 0));
    FUZZ_CHECK(!check.headFound());
    FUZZ_CHECK(check.chained + check.unchained <= raw.size());
  }

  // The same lines as records, chained as the record writes them.
  std::vector<std::string> written = {WithoutLineEnd(RecordHeader())};
  std::vector<std::string> chains;
  std::string previous(kChainStart);
  for (const std::string_view line : input) {
    if (chains.size() == kMostRecords) {
      break;
    }
    BurnRecord record;
    if (ReadRecordLine(line, record) != LineKind::kRecord) {
      record = BurnRecord();
      record.startTime = "2026-12-15T09:30:05+08:00";
      record.outcome = "成功";
      record.note = std::string(line);
    }
    const std::string body = RecordLineBody(record);
    const std::string chain = ChainAfter(previous, body);
    written.push_back(WithoutLineEnd(ChainedLine(body, chain)));
    // What the checker takes for the line's body and its chain is what was written.
    FUZZ_CHECK(LineBody(written.back()) == std::optional<std::string_view>(body));
    BurnRecord again;
    FUZZ_CHECK(ReadRecordLine(written.back(), again) == LineKind::kRecord);
    FUZZ_CHECK(again.chain == chain);
    chains.push_back(chain);
    previous = chain;
  }
  const size_t count = chains.size();
  const std::string& head = chains[pick % count];
  const ChainCheck intact = Check(written, head);
  FUZZ_CHECK(intact.intact() && intact.chained == count && intact.unchained == 0);
  FUZZ_CHECK(intact.lastChain == chains.back() && intact.headFound());

  // One record changed or removed: record i is the file's line i + 2 (the header is line 1).
  const size_t i = pick % count;
  std::vector<std::string> tampered = written;
  const bool removed = change % 2 == 0;
  if (removed) {
    tampered.erase(tampered.begin() + static_cast<std::ptrdiff_t>(i + 1));
  } else {
    std::string& line = tampered[i + 1];
    line[offset % line.size()] ^= static_cast<char>(change | 1);
  }
  const ChainCheck check = Check(tampered, head);
  if (check.intact()) {
    // Only the last line can go unnoticed, and then a chain noted after it is missed.
    FUZZ_CHECK(i + 1 == count && check.chained == count - 1);
    FUZZ_CHECK(!check.headFound());
  } else if (removed) {
    FUZZ_CHECK(check.brokenLine == i + 2);
  } else {
    FUZZ_CHECK(check.brokenLine == i + 2 || check.brokenLine == i + 3);
  }
  return 0;
}
