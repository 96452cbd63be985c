// Checking a record's chain: whether every chained line still follows the one before it, and
// whether a chain noted earlier (on a printed batch sheet, say) is still in it.
//
// What it shows: a line changed, inserted or removed anywhere but at the end breaks the chain
// at the next line; lines cut from the end show once a chain noted after them is looked for.
// What it cannot show: a record written anew whole, chain and all, by someone who knows how.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "record/record_format.h"

namespace q73::record {

struct ChainCheck {
  bool opened = false;     // The record was there and could be read to its end.
  size_t chained = 0;      // Lines whose chain follows.
  size_t unchained = 0;    // Lines of an older version, before the chain began.
  size_t unreadable = 0;   // Lines torn by a power cut or a full disk, passed over.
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
  // False once the chain is broken: the lines after it say nothing more.
  bool AddLine(std::string_view line);
  // What the lines so far show; opened is left to the caller, who read them.
  const ChainCheck& check() const { return check_; }

 private:
  std::string head_;
  std::string previous_ = std::string(kChainStart);
  size_t number_ = 0;
  ChainCheck check_;
};

// What the check says, for the user: "N 行完好,最后一环 …", or what is broken and where.
std::string ChainCheckText(const ChainCheck& check);

}  // namespace q73::record
