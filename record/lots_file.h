// The lots a line works on: lots.csv in the record folder, beside every station's record and
// read by all of them. A lot is a work order: so many devices of one product (a GTIN), perhaps of
// one HEX file, opened, raised, closed and released by the line's supervisor and quality.
//
// The file is written as the record is: UTF-8 with a byte-order mark, a header of the column
// names, one physical line per action, fields guarded as CsvField guards them, appended under a
// lock and never rewritten. Every line is chained to the one before it (链, last) and signed by
// the key of the computer that wrote it (签名, before it; station_key.h), so that a line changed,
// inserted, removed or written by anyone else shows. A file that does not verify is told, and no
// line is added to it.
//
//   const LotsBook book = ReadLots(folder);
//   if (!book.problem.empty()) ... not to be trusted: why
//   const LotState* lot = book.Find("L2612A");
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace q73::record {

// What a line of the file does.
enum class LotAction { kOpen, kRaise, kClose, kRelease };
// As the file writes it: open, raise, close, release; and back.
std::string_view LotActionName(LotAction action);
std::optional<LotAction> LotActionOfName(std::string_view name);

struct LotLine {
  std::string time;  // Local ISO 8601 with the UTC offset.
  LotAction action = LotAction::kOpen;
  std::string lot;
  std::string gtin;                 // open: the lot's product, 14 digits.
  std::optional<long long> target;  // open, raise: the number of devices to burn.
  std::string hexSha256;            // open: the HEX file the lot burns; empty: any.
  std::string reason;               // raise; a release of fewer than were made.
  std::string computer;
  std::string user;        // The system's account.
  std::string operatorId;  // Who did it, as they gave it; empty when not asked.
  // release: who signed it (their printed name), what the signature means (放行), how many devices
  // it releases of how many were made, every station's record as it stood (station=lines:chain,
  // separated by ;) and the SHA-256 of the lot's report in JSON.
  std::string signer;
  std::string meaning;
  std::optional<long long> released;
  std::optional<long long> made;
  std::string heads;
  std::string reportSha256;
  std::string signature;  // 签名, as read; written lines get theirs as they are appended.
  std::string chain;      // 链, as read.
};

// A station's record as a release found it: the station (as its file's name says it), the line
// of its last chained line (the header counted as 1) and that line's chain.
struct ReleasedHead {
  std::string station;
  size_t line = 0;
  std::string chain;
  bool operator==(const ReleasedHead&) const = default;
};
// As 工位记录 holds them: station=line:chain, separated by ;.
std::string HeadsField(const std::vector<ReleasedHead>& heads);
// Nothing when the field is not such a list.
std::optional<std::vector<ReleasedHead>> ReleasedHeads(std::string_view field);

// A lot as its lines leave it.
struct LotState {
  std::string lot;
  std::string gtin;
  std::string hexSha256;
  long long target = 0;
  bool open = false;
  std::vector<size_t> lines;  // Its lines in the book, in order.
};

struct LotsBook {
  std::vector<LotLine> lines;
  std::map<std::string, LotState, std::less<>> lots;
  // Why the file is not to be trusted (it cannot be read, a line does not follow or is not
  // signed by its computer's key), for the user; empty when it is.
  std::string problem;
  std::string lastChain;  // Of its last line; the chain's start when it has none.
  // A last line without its end, left out: being written, or its writer ended half-way.
  std::string tornTail;
  const LotState* Find(std::string_view lot) const;
  // The lots open now, by name.
  std::vector<const LotState*> Open() const;
};

// lots.csv in folder (which ends with a separator).
std::string LotsPath(const std::string& folder);
// The first line of the file: the byte-order mark and the column names, ending with CR LF.
std::string LotsHeader();

// The file read and checked: its chain, and each line's 签名 against the keys its computer
// published in the folder.
LotsBook ReadLots(const std::string& folder);
// The same over a file's bytes, keys looked up in folder.
LotsBook ReadLotsText(std::string_view text, const std::string& folder);

struct LotAppend {
  bool ok = false;
  std::string error;                 // For the user: why nothing was written.
  LotLine line;                      // As written, with its signature and chain.
  std::vector<std::string> notices;  // What was mended first (a torn last line cut off).
};
// Appends line (its time, computer and user filled in when empty) to the folder's lots.csv under
// its lock, after allowed said the action may be taken on the book as it is now (an empty text)
// or why not; nothing is written when the book does not verify. The file and folder are made
// when missing.
LotAppend AppendLotLine(const std::string& folder, LotLine line,
                        const std::function<std::string(const LotsBook&)>& allowed);

}  // namespace q73::record
