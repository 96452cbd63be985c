/*
 * Keeps lots.csv, a list of lot actions in which each line is chained to the one before it and
 * signed with a key of the computer it names. One table of columns drives the header, the writing
 * and the reading, so the three cannot differ in order. ReadLotsText verifies line by line,
 * applies each good line to the state of its lot and stops at the first bad one, so a book holds
 * only a verified beginning of the file. AppendLotLine reads, asks the caller and appends through
 * one LockedFile, so the new line is chained to the very text the decision was made on.
 */
#include "record/lots_file.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <utility>

#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/decimal.h"
#include "record/record_file.h"
#include "record/record_format.h"
#include "record/station_key.h"
#include "record/texts.h"

namespace q73::record {

namespace {

// One column: its name in the header, whether it is a number, and the field of a line.
struct LotColumn {
  std::string_view name;
  bool numeric;
  // A text column has text set and a count has number set. The action column has neither, so code
  // that walks the table must handle it before it looks at these pointers.
  std::string LotLine::*text;
  std::optional<long long> LotLine::*number;
};

// Every column but 签名 and 链, which follow them; columns added later go before 签名.
constexpr std::array kColumns = {
    LotColumn{"时间", false, &LotLine::time, nullptr},
    LotColumn{"动作", false, nullptr, nullptr},  // LotActionName
    LotColumn{"批号", false, &LotLine::lot, nullptr},
    LotColumn{"GTIN", false, &LotLine::gtin, nullptr},
    LotColumn{"目标数量", true, nullptr, &LotLine::target},
    LotColumn{"HEX SHA-256", false, &LotLine::hexSha256, nullptr},
    LotColumn{"原因", false, &LotLine::reason, nullptr},
    LotColumn{"计算机", false, &LotLine::computer, nullptr},
    LotColumn{"用户", false, &LotLine::user, nullptr},
    LotColumn{"操作员", false, &LotLine::operatorId, nullptr},
    LotColumn{"放行人", false, &LotLine::signer, nullptr},
    LotColumn{"含义", false, &LotLine::meaning, nullptr},
    LotColumn{"放行数量", true, nullptr, &LotLine::released},
    LotColumn{"生产数量", true, nullptr, &LotLine::made},
    LotColumn{"工位记录", false, &LotLine::heads, nullptr},
    LotColumn{"报告 SHA-256", false, &LotLine::reportSha256, nullptr},
};
// Must stay the place of 动作 in kColumns: at any other place SignedPartOf would reach for the
// number of a column that has none.
constexpr size_t kActionColumn = 1;
constexpr std::string_view kSignatureColumn = "签名";
constexpr std::string_view kChainColumn = "链";

// A count as the file writes it: digits only.
std::optional<long long> Count(std::string_view text) {
  // Read as 32 bits without a sign, so no count is negative or above 4294967295, and each fits the
  // wider type returned.
  const std::optional<std::uint32_t> value = DecimalNumber<std::uint32_t>(text);
  return value ? std::optional<long long>(*value) : std::nullopt;
}

// The line up to the comma before its 签名, and with it.
std::string SignedPartOf(const LotLine& line) {
  // This text is what gets signed and, with the signature added, chained. A change in column order
  // or quoting changes both for new lines.
  std::string body;
  for (size_t i = 0; i < kColumns.size(); ++i) {
    const LotColumn& column = kColumns[i];
    std::string value;
    if (i == kActionColumn) {
      value = LotActionName(line.action);
    } else if (column.text != nullptr) {
      value = line.*column.text;
    } else if (const std::optional<long long>& number = line.*column.number) {
      // A count that is not set leaves its field empty, which ReadLine takes back as not set; 0 is
      // written as 0 and stays apart from it.
      value = std::to_string(*number);
    }
    body += i > 0 ? "," : "";
    // The numeric flag has to mean the same in both directions: ReadLine passes only the columns
    // without it through UnguardedField.
    body += CsvField(value, column.numeric);
  }
  return body;
}

// A line of the file into line; why it is none, for the user.
std::string ReadLine(const std::vector<std::string>& fields, LotLine& line) {
  // Columns added by a later version stand before 签名: those of ours are read by place.
  if (fields.size() < kColumns.size() + 2) {
    // Sixteen columns, the signature and the chain make 18 fields at least. With 19, the field at
    // index 16 is passed over, and the last two are still found from the end.
    return std::string(kLotsLineShort);
  }
  for (size_t i = 0; i < kColumns.size(); ++i) {
    const LotColumn& column = kColumns[i];
    std::string value = column.numeric ? fields[i] : UnguardedField(fields[i]);
    if (i == kActionColumn) {
      const std::optional<LotAction> action = LotActionOfName(value);
      if (!action) {
        return LotsUnknownActionText(value);
      }
      line.action = *action;
    } else if (column.text != nullptr) {
      line.*column.text = std::move(value);
    } else if (!value.empty()) {
      // An empty field leaves the count unset; anything else that Count refuses fails the whole
      // line.
      line.*column.number = Count(value);
      if (!(line.*column.number)) {
        return LotsNotANumberText(column.name, value);
      }
    }
  }
  line.signature = fields[fields.size() - 2];
  line.chain = fields.back();
  return {};
}

// What a line does to its lot.
void Apply(LotsBook& book, size_t index) {
  // The line must be in book.lines already: the lot keeps its index, not a copy.
  const LotLine& line = book.lines[index];
  // The first line that names a lot makes its state, whichever action it is.
  LotState& lot = book.lots[line.lot];
  lot.lot = line.lot;
  lot.lines.push_back(index);
  switch (line.action) {
    case LotAction::kOpen:
      // Opening a lot again replaces its GTIN, its hash and its target, while its earlier lines
      // stay listed.
      lot.gtin = line.gtin;
      lot.hexSha256 = line.hexSha256;
      lot.target = line.target.value_or(0);
      lot.open = true;
      break;
    case LotAction::kRaise:
      // The line holds the new total, not what is added: a target of 500 raised with 800 becomes
      // 800. Without a number the old target stays.
      lot.target = line.target.value_or(lot.target);
      break;
    case LotAction::kClose:
      lot.open = false;
      break;
    // A release changes neither the target nor whether the lot is open; it is found through the
    // lot's lines.
    case LotAction::kRelease:
      break;
  }
}

// Each computer's published keys, looked up once.
class Keys {
 public:
  explicit Keys(const std::string& folder) : folder_(folder) {}
  const KeyRing& Of(const std::string& computer) {
    const std::string station = ComputerFileName(computer);
    // A thousand lines from three computers look up published keys three times. The reference
    // returned stays good while others are added, because a std::map does not move its elements.
    auto found = rings_.find(station);
    if (found == rings_.end()) {
      found = rings_.emplace(station, PublishedKeys(folder_, station)).first;
    }
    return found->second;
  }

 private:
  std::string folder_;
  std::map<std::string, KeyRing> rings_;
};

}  // namespace

// Writes what ReleasedHeads reads back, such as PC1=120:chain;PC2=7:chain. No heads give an empty
// field.
std::string HeadsField(const std::vector<ReleasedHead>& heads) {
  std::string field;
  for (const ReleasedHead& head : heads) {
    field += field.empty() ? "" : ";";
    field += head.station + "=" + std::to_string(head.line) + ":" + head.chain;
  }
  return field;
}

// All or nothing: one part that does not fit gives no list, so a caller never gets some of the
// heads as if they were all. An empty field is a valid, empty list.
std::optional<std::vector<ReleasedHead>> ReleasedHeads(std::string_view field) {
  std::vector<ReleasedHead> heads;
  while (!field.empty()) {
    const size_t end = field.find(';');
    const std::string_view part = field.substr(0, end);
    // The rest is cut off before the part is looked at, so every turn shortens the field. One
    // semicolon at the very end is accepted; an empty part between two is not, as it has no equals
    // sign.
    field = end == std::string_view::npos ? std::string_view() : field.substr(end + 1);
    const size_t equals = part.rfind('=');
    const size_t colon = part.rfind(':');
    if (equals == std::string_view::npos || equals == 0 || colon == std::string_view::npos ||
        colon < equals) {
      return std::nullopt;
    }
    // In PC1=120:chain the equals sign is at 3 and the colon at 7, so 7 - 3 - 1 = 3 characters are
    // read: 120.
    const std::optional<long long> line = Count(part.substr(equals + 1, colon - equals - 1));
    const std::string_view chain = part.substr(colon + 1);
    if (!line || *line < 2 || chain.size() != kChainStart.size() ||
        chain.find_first_not_of("0123456789abcdef") != std::string_view::npos) {
      return std::nullopt;
    }
    heads.push_back(
        {std::string(part.substr(0, equals)), static_cast<size_t>(*line), std::string(chain)});
  }
  return heads;
}

// These words stand in the file under its chain and signatures: with one changed here, lines
// already written would no longer be read.
std::string_view LotActionName(LotAction action) {
  switch (action) {
    case LotAction::kOpen:
      return "open";
    case LotAction::kRaise:
      return "raise";
    case LotAction::kClose:
      return "close";
    case LotAction::kRelease:
      return "release";
  }
  return {};
}

std::optional<LotAction> LotActionOfName(std::string_view name) {
  // Compares with LotActionName, so each word is spelled in one place; a new action has to join
  // this list or its lines are refused as unknown.
  for (const LotAction action :
       {LotAction::kOpen, LotAction::kRaise, LotAction::kClose, LotAction::kRelease}) {
    if (LotActionName(action) == name) {
      return action;
    }
  }
  return std::nullopt;
}

// The pointer goes into the book and is good only while the book is there. Null means that no line
// names the lot.
const LotState* LotsBook::Find(std::string_view lot) const {
  const auto found = lots.find(lot);
  return found == lots.end() ? nullptr : &found->second;
}

// Gives pointers into this book, so they must not outlive it.
std::vector<const LotState*> LotsBook::Open() const {
  std::vector<const LotState*> open;
  for (const auto& [name, lot] : lots) {
    if (lot.open) {
      open.push_back(&lot);
    }
  }
  return open;
}

// Nothing is put between the two, so folder must already end with its separator.
std::string LotsPath(const std::string& folder) {
  return folder + "lots.csv";
}

// The signature and chain names follow the table, the order in which AppendLotLine puts a line
// together.
std::string LotsHeader() {
  std::string header(kByteOrderMark);
  for (const LotColumn& column : kColumns) {
    header += column.name;
    header += ',';
  }
  header += kSignatureColumn;
  header += ',';
  header += kChainColumn;
  return header + "\r\n";
}

LotsBook ReadLotsText(std::string_view text, const std::string& folder) {
  LotsBook book;
  // The first line after the header is chained to this fixed start, as there is no chain before
  // it.
  book.lastChain = std::string(kChainStart);
  Keys keys(folder);
  size_t number = 0;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find('\n', at);
    const std::string_view raw =
        text.substr(at, end == std::string_view::npos ? std::string_view::npos : end - at);
    at = end == std::string_view::npos ? text.size() : end + 1;
    ++number;
    const std::string_view bare = BareLine(raw);
    // What is returned still holds the lines verified before this one, with their lots and the
    // last good chain; problem names the line where reading stopped.
    const auto broken = [&](std::string why) {
      book.problem = LotsBrokenText(number, why);
      return book;
    };
    if (end == std::string_view::npos) {
      // A line still being written, or one whose writer was ended half-way: its action was
      // never reported as taken. The next writer cuts it off.
      book.tornTail = std::string(raw);
      break;
    }
    const std::optional<std::vector<std::string>> fields = SplitCsvLine(bare);
    // The header is neither chained nor signed. Only its first name is compared, so a header with
    // more columns is accepted.
    if (number == 1) {
      if (!fields || fields->empty() || (*fields)[0] != kColumns[0].name) {
        return broken(std::string(kLotsNoHeader));
      }
      continue;
    }
    if (!fields) {
      return broken(std::string(kLotsLineShort));
    }
    LotLine line;
    if (std::string why = ReadLine(*fields, line); !why.empty()) {
      return broken(std::move(why));
    }
    // The chain is the last field, so this is all before it, the signature included. It is cut
    // from the line as it stands and not built again from the fields, so columns this code does
    // not know are covered too.
    const std::string_view body = bare.substr(0, bare.rfind(','));
    if (ChainAfter(book.lastChain, body) != line.chain) {
      return broken(std::string(kLotsChainBroken));
    }
    // The chain before the line goes into the check, as it went into the signing, which ties a
    // signature to its place in the file.
    const SignatureState signature =
        CheckSignature(keys.Of(line.computer), book.lastChain, SignedPart(body), line.signature);
    // A line without a signature, or with one whose key is not published, ends the reading just as
    // a false one does.
    if (signature != SignatureState::kHolds) {
      return broken(LotsSignatureText(signature == SignatureState::kUnsigned ? kLotsUnsigned
                                      : signature == SignatureState::kUnknownKey
                                          ? kSignatureKeyUnknown
                                          : kSignatureDoesNotHold,
                                      line.computer));
    }
    // The chain is taken before the line is moved away, and Apply comes last because it needs the
    // line's index in the book.
    book.lastChain = line.chain;
    book.lines.push_back(std::move(line));
    Apply(book, book.lines.size() - 1);
  }
  return book;
}

LotsBook ReadLots(const std::string& folder) {
  const std::string path = LotsPath(folder);
  // Taken without the writers' LockedFile, so a line may be found half written; ReadLotsText puts
  // it in tornTail and reports no problem.
  const platform::UniqueHandle file = platform::OpenForReading(path);
  std::optional<std::string> text;
  if (file) {
    if (const std::optional<std::uint64_t> size = platform::FileSize(file)) {
      text = platform::ReadBytesAt(file, 0, static_cast<size_t>(*size));
    }
  } else if (!platform::StampOf(path)) {
    text = "";  // No lots yet.
  }
  // A file that is there but cannot be read must not pass for a folder without lots, so its empty
  // book carries a problem.
  if (!text) {
    LotsBook book;
    book.lastChain = std::string(kChainStart);
    book.problem = LotsUnreadableText(path, platform::SystemErrorText(platform::LastSystemError()));
    return book;
  }
  return ReadLotsText(*text, folder);
}

// The caller's allowed gets the verified book and returns an empty text to agree, or the reason to
// refuse, which becomes the error. ok is set only after the line has been written; every earlier
// return leaves an error.
LotAppend AppendLotLine(const std::string& folder, LotLine line,
                        const std::function<std::string(const LotsBook&)>& allowed) {
  LotAppend result;
  const std::string path = LotsPath(folder);
  platform::CreateFolders(folder);
  std::string why;
  // Loaded before the file is opened, so a key that cannot be used leaves lots.csv untouched.
  const std::optional<OwnKey> key = LoadOwnKey(/*make=*/true, &why);
  if (!key) {
    result.error = LotsKeyUnusableText(why);
    return result;
  }
  const std::string computer = platform::ComputerName();
  // The key is published before the file is verified, as lines this computer wrote earlier are
  // checked against its published keys. What is said here becomes a notice and does not stop the
  // append.
  for (std::string& said : PublishOwnKey(folder, ComputerFileName(computer), *key)) {
    result.notices.push_back(std::move(said));
  }
  platform::LockedFile file = platform::LockedFile::Open(path);
  if (!file.ok()) {
    result.error = LotsUnwritableText(path, platform::SystemErrorText(file.error()));
    return result;
  }
  std::optional<std::string> text = file.ReadAll();
  if (!text) {
    result.error = LotsUnreadableText(path, platform::SystemErrorText(file.error()));
    return result;
  }
  // A last line without its end is what a writer that was ended half-way left: its action was
  // never reported as taken, so it goes (a header so torn as well).
  if (!text->empty() && text->back() != '\n') {
    // For two characters, a line feed and then three more, rfind gives 2 and kept is 3, so the
    // last three go. Without a line feed npos + 1 wraps round to 0 and the file is emptied.
    const size_t kept = text->rfind('\n') + 1;  // 0 when no line ended.
    if (!file.Truncate(kept)) {
      result.error = LotsUnwritableText(path, platform::SystemErrorText(file.error()));
      return result;
    }
    // A header cut off half-way held no action, so its going is not told.
    if (kept > 0) {
      result.notices.push_back(LotsTornCutText(text->substr(kept)));
    }
    // The text must stay equal to the file, since the chain of the new line is worked out from it.
    text->resize(kept);
  }
  if (text->empty()) {
    *text = LotsHeader();
    // A new file gets its header before the caller is asked, so it stays behind with the header
    // alone when the action is refused.
    if (!file.AppendFlushed(*text)) {
      result.error = LotsUnwritableText(path, platform::SystemErrorText(file.error()));
      return result;
    }
  }
  const LotsBook book = ReadLotsText(*text, folder);
  // Nothing is added to a file that does not verify: the new line would be chained to the last
  // good one and not to the line before it.
  if (!book.problem.empty()) {
    result.error = LotsNotWrittenText(book.problem);
    return result;
  }
  if (std::string refused = allowed(book); !refused.empty()) {
    result.error = std::move(refused);
    return result;
  }
  if (line.time.empty()) {
    line.time = platform::LocalIsoTime(std::chrono::system_clock::now());
  }
  // A name the caller gave is kept, and ReadLotsText will look for the signing key under that
  // name.
  if (line.computer.empty()) {
    line.computer = computer;
  }
  if (line.user.empty()) {
    line.user = platform::UserName();
  }
  // Every column must have its final value by now; one changed later would no longer match the
  // signature.
  const std::string signedPart = SignedPartOf(line);
  line.signature = SignatureField(*key, book.lastChain, signedPart);
  if (line.signature.empty()) {
    result.error = LotsKeyUnusableText(std::string(kLotsSigningFailed));
    return result;
  }
  // The signature comes first and the chain second, because the chain covers the signature.
  // ReadLotsText takes them apart the same way.
  const std::string body = signedPart + "," + line.signature;
  line.chain = ChainAfter(book.lastChain, body);
  if (!file.AppendFlushed(ChainedLine(body, line.chain))) {
    result.error = LotsUnwritableText(path, platform::SystemErrorText(file.error()));
    return result;
  }
  result.ok = true;
  // The caller gets the line as written, with the time, names, signature and chain filled in here.
  result.line = std::move(line);
  return result;
}

}  // namespace q73::record
