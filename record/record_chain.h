// Checking a record's chain: whether every line is a whole line that follows the one before
// it, and whether a chain noted earlier (on a printed batch sheet, say) is still in it.
//
// What it takes: the header first; then only whole lines, each with a chain that follows the
// chain before it. Only a file begun by an older version, under that version's header (it
// names fewer columns; a record whose header was renewed keeps it as its second line), may
// start with lines without a chain. Anything else (a line that cannot be read, a blank line,
// a header further down, a line without a chain among chained ones, a last line without its
// end) breaks the record there.
//
// A record renewed from a version before the chain keeps that version's header as its second
// line, then that version's lines. This version (lines of kFirstIdentifiedColumnCount columns or
// more) chains its first line after them not from the chain's start but from those lines,
// chained in turn from the older header on as if they were bodies: so an older header and
// lines without a chain put in later before the first line of a record begun by this version
// break it there.
//
// What it shows: a line changed, inserted or removed anywhere but at the end breaks the chain
// at the next line; lines cut from the end show once a chain noted after them is looked for.
// What it cannot show alone: a record written anew whole, chain and all, by someone who knows
// how. Given the station's keys, it checks each line's 签名 too (station_key.h): such a record
// then shows at its first line signed without the key; lines of versions before keys are
// checked by the chain alone, but none may follow a signed line.
//
// A pending file (lines waiting beside the record) is chained the same way among its own lines,
// from the chain's start after its header; lines of a version that left their chain empty may
// come before the first chained one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/unique_handle.h"
#include "record/line_reader.h"
#include "record/record_format.h"
#include "record/station_key.h"

namespace q73::record {

struct ChainCheck {
  bool opened = false;       // The record was there and could be read to its end.
  size_t chained = 0;        // Lines whose chain follows.
  size_t unchained = 0;      // Lines of an older version, before the chain began.
  std::string firstChain;    // The chain of the first chained line; empty when none.
  std::string lastChain;     // The chain of the last chained line; empty when none.
  size_t lastChainLine = 0;  // Its line, counting the header as 1.
  size_t brokenLine = 0;     // The first line that does not follow, counting the header as 1.
  std::string why;           // Why it does not.
  size_t headLine = 0;       // The line that holds the chain looked for; 0 when none does.
  // The line of each of the further chains looked for that the record holds (a lot's release
  // names every station's), counting the header as 1.
  std::map<std::string, size_t, std::less<>> heldChains;
  // Signatures, when keys were given to check them with (station_key.h).
  size_t signedLines = 0;       // Lines that carry a 签名.
  size_t firstSignedLine = 0;   // The first of them, counting the header as 1.
  size_t badSignatures = 0;     // Lines whose 签名 does not hold, or is missing after one.
  size_t badSignatureLine = 0;  // The first of them.
  std::string_view badSignatureWhy;
  bool lastSigned = false;  // The last chained line carries a 签名.
  // From which line on each key signed (a new one: a station installed anew), in order.
  std::vector<std::pair<size_t, std::string>> keysFrom;
  bool headFound() const { return headLine > 0; }
  bool intact() const { return opened && brokenLine == 0; }
};

// head: a chain noted earlier, to be found among the lines; empty for none.
ChainCheck CheckRecordChain(const std::string& recordPath, std::string_view head);

// The same check over lines at hand, one physical line (without its line end) at a time.
class ChainChecker {
 public:
  enum class File { kRecord, kPending };
  explicit ChainChecker(std::string_view head, File file = File::kRecord)
      : head_(head), file_(file) {}
  // Further chains to look for (ChainCheck::heldChains); they must outlive the checker.
  void AlsoLookFor(const std::set<std::string, std::less<>>* chains) { alsoLookFor_ = chains; }
  // The station's keys that its signed lines are checked with; none: not checked.
  void CheckSignaturesWith(const KeyRing* keys) { keys_ = keys; }
  // False once the record is broken: the lines after it say nothing more. ended: an LF ended
  // the line (only the file's last line can lack one).
  bool AddLine(std::string_view line, bool ended = true);
  // The same for a line already read (ReadRecordLine's kind, record and columns of it), so
  // that a reader that wants the record too splits each line once.
  bool AddReadLine(std::string_view line, bool ended, LineKind kind, const BurnRecord& record,
                   size_t columns);
  // What the lines so far show; opened is left to the caller, who read them.
  const ChainCheck& check() const { return check_; }

 private:
  bool Broken(std::string_view why);
  void CheckSignatureOf(std::string_view body, const BurnRecord& record, size_t columns,
                        std::string_view before);
  void BadSignature(std::string_view why);

  std::string head_;
  const std::set<std::string, std::less<>>* alsoLookFor_ = nullptr;
  File file_;
  std::string previous_ = std::string(kChainStart);
  size_t number_ = 0;
  // The file was begun by an older version: its header (first or, once renewed, second) names
  // fewer columns, and lines without a chain may come before the first chained one.
  bool olderHeader_ = false;
  bool renewed_ = false;  // That header is the second line: a newer one was put before it.
  std::string olderPart_ = std::string(kChainStart);  // Those lines chained from the header on.
  const KeyRing* keys_ = nullptr;
  ChainCheck check_;
};

// What the check says, for the user: "N 行完好,最后一环 …", or what is broken and where.
std::string ChainCheckText(const ChainCheck& check);

// The chain that a line appended at end (a place where a line starts) continues: that of the
// last line before it with a chain; at the header or the file's start the chain's start; after
// the lines of an older version in a record renewed from it, the chain of those lines (above).
// Lines that cannot be read and blank lines are passed over, as the writer passed over them
// when it chained the line after them. Nothing when a read failed.
struct ChainPlace {
  std::string chain;
  // After the lines of an older version in a renewed record: a line of a version before this
  // one's chained from the chain's start there.
  bool afterOlderLines = false;
};
std::optional<ChainPlace> ChainBefore(const platform::UniqueHandle& file, std::uint64_t end);
// Whether a line as written (without its line end) is a record line whose chain follows the
// chain before it.
bool ChainFollows(std::string_view line, const ChainPlace& before);
// The same for a line already read.
bool ChainFollows(std::string_view line, const BurnRecord& record, size_t columns,
                  const ChainPlace& before);

}  // namespace q73::record
