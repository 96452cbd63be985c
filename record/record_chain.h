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
// What it shows: a line changed, inserted or removed anywhere but at the end breaks the chain
// at the next line; lines cut from the end show once a chain noted after them is looked for.
// What it cannot show: a record written anew whole, chain and all, by someone who knows how.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "record/line_reader.h"
#include "record/record_format.h"

namespace q73::record {

struct ChainCheck {
  bool opened = false;     // The record was there and could be read to its end.
  size_t chained = 0;      // Lines whose chain follows.
  size_t unchained = 0;    // Lines of an older version, before the chain began.
  std::string lastChain;   // The chain of the last chained line; empty when none.
  size_t brokenLine = 0;   // The first line that does not follow, counting the header as 1.
  std::string why;         // Why it does not.
  bool headFound = false;  // The chain looked for is among the lines.
  bool intact() const { return opened && brokenLine == 0; }
};

// head: a chain noted earlier, to be found among the lines; empty for none.
ChainCheck CheckRecordChain(const std::string& recordPath, std::string_view head);

// The same check over lines at hand, one physical line (without its line end) at a time.
class ChainChecker {
 public:
  explicit ChainChecker(std::string_view head) : head_(head) {}
  // False once the record is broken: the lines after it say nothing more. ended: an LF ended
  // the line (only the file's last line can lack one).
  bool AddLine(std::string_view line, bool ended = true);
  // What the lines so far show; opened is left to the caller, who read them.
  const ChainCheck& check() const { return check_; }

 private:
  bool Broken(std::string_view why);

  std::string head_;
  std::string previous_ = std::string(kChainStart);
  size_t number_ = 0;
  // The file was begun by an older version: its header (first or, once renewed, second) names
  // fewer columns, and lines without a chain may come before the first chained one.
  bool olderHeader_ = false;
  ChainCheck check_;
};

// What the check says, for the user: "N 行完好,最后一环 …", or what is broken and where.
std::string ChainCheckText(const ChainCheck& check);

// The chain that a line after those read so far continues, read on back: that of the first
// line with a chain; the start of a chain at the header, a line of an older version or the
// file's start. Lines that cannot be read and blank lines are passed over, as the writer
// passed over them when it chained the line after them. Nothing when a read failed.
std::optional<std::string> ChainBefore(BackwardLines& lines);
// Whether a line as written (without its line end) is a record line whose chain follows the
// chain before it (previous).
bool ChainFollows(std::string_view line, std::string_view previous);

}  // namespace q73::record
