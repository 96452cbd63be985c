#include "record/record_journal.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <map>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/process_watch.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/decimal.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/record_location.h"
#include "record/station_key.h"
#include "record/texts.h"

namespace q73::record {

namespace {

constexpr std::string_view kJournalExtension = ".csv";
// What a journal's line is signed after, in place of a chain: no chain is this.
constexpr std::string_view kJournalSigned = "journal";

struct ToolProcess {
  long long id = 0;
  std::string start;
};

struct JournalContent {
  std::vector<BurnRecord> lines;    // The attempt's start, then each line meant for the record.
  std::vector<std::string> bodies;  // Those lines as written, up to their (empty) chain.
  std::optional<ToolProcess> tool;
};

// A line as a journal keeps it, signed with the station's key.
std::string JournalLine(BurnRecord line) {
  line.chain.clear();
  line.signature.clear();
  if (const std::optional<OwnKey> key = LoadOwnKey(/*make=*/true)) {
    line.signature = SignatureField(*key, kJournalSigned, SignedPart(RecordLineBody(line)));
  }
  return ChainedLine(RecordLineBody(line), "");
}

// Whether a journal is the station's (its computer as ComputerFileName writes it): every line
// names that computer and is signed with one of keys, or, while the station has none, by none
// (a journal of a version before keys).
bool IsStationsJournal(const JournalContent& content, std::string_view station,
                       const KeyRing& keys) {
  for (size_t i = 0; i < content.lines.size(); ++i) {
    const BurnRecord& line = content.lines[i];
    if (!IsStationLine(line, station)) {
      return false;
    }
    const SignatureState state =
        keys.keys.empty()
            ? (line.signature.empty() ? SignatureState::kHolds : SignatureState::kUnknownKey)
            : CheckSignature(keys, kJournalSigned, SignedPart(content.bodies[i]), line.signature);
    if (state != SignatureState::kHolds) {
      return false;
    }
  }
  return true;
}

// This station's own key, as the only one its journals may be signed with; none while it has
// none.
KeyRing OwnKeyRing() {
  KeyRing ring;
  if (const std::optional<OwnKey> key = LoadOwnKey(/*make=*/false)) {
    ring.keys.push_back({key->key.publicPoint, key->fingerprint, true});
  }
  return ring;
}

// What a journal holds; nothing when it cannot be read.
std::optional<JournalContent> ReadJournal(const std::string& path) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  JournalContent content;
  BurnRecord record;
  // A line that a write left without its end (a full disk) says less than it meant: not read.
  const LinesRead read = ForEachLineForward(file, 0, [&](const FileLine& line) {
    if (!line.ended) {
      return true;
    }
    if (ReadRecordLine(line.text, record) == LineKind::kRecord) {
      content.lines.push_back(record);
      content.bodies.emplace_back(LineBody(line.text).value_or(line.text));
      return true;
    }
    // 工具进程,<id>,<start>
    const std::optional<std::vector<std::string>> fields = SplitCsvLine(line.text);
    if (fields && fields->size() >= 3 && (*fields)[0] == kJournalToolProcess) {
      const std::optional<long long> id = DecimalNumber<long long>((*fields)[1]);
      std::string start = (*fields)[2];
      while (!start.empty() && start.back() == '\r') {
        start.pop_back();
      }
      if (id && !start.empty()) {
        content.tool = ToolProcess{*id, std::move(start)};
      }
    }
    return true;
  });
  if (read == LinesRead::kReadFailed) {
    return std::nullopt;
  }
  return content;
}

// The computer a journal's name names: what comes before its start, its process and its
// count, each after a hyphen; nothing for a name of another form.
std::optional<std::string_view> JournalComputer(std::string_view name) {
  if (!name.ends_with(kJournalExtension)) {
    return std::nullopt;
  }
  name.remove_suffix(kJournalExtension.size());
  for (int part = 0; part < 3; ++part) {
    const size_t hyphen = name.rfind('-');
    if (hyphen == std::string_view::npos || hyphen + 1 == name.size() ||
        name.find_first_not_of("0123456789", hyphen + 1) != std::string_view::npos) {
      return std::nullopt;
    }
    name = name.substr(0, hyphen);
  }
  if (name.empty()) {
    return std::nullopt;
  }
  return name;
}

// The journals in the record's folder, of this computer or of every one, in the order their
// attempts started (by the first line's time, with its offset); the name decides a tie.
std::vector<std::string> JournalsInOrder(const std::string& recordPath, bool allComputers) {
  const std::string folder = JournalFolder(recordPath);
  const std::string computer = ComputerFileName(platform::ComputerName());
  std::vector<std::pair<long long, std::string>> journals;
  for (const std::string& name : platform::FilesIn(folder)) {
    const std::optional<std::string_view> of = JournalComputer(name);
    if (!of || (!allComputers && *of != computer)) {
      continue;
    }
    long long start = 0;
    if (const std::optional<JournalContent> content = ReadJournal(folder + name);
        content && !content->lines.empty()) {
      start = StartSeconds(content->lines.front().startTime).value_or(0);
    }
    journals.emplace_back(start, folder + name);
  }
  std::sort(journals.begin(), journals.end());
  std::vector<std::string> paths;
  for (auto& journal : journals) {
    paths.push_back(std::move(journal.second));
  }
  return paths;
}

// The line of an attempt that never ended, from the last line it meant to record.
BurnRecord UnfinishedLine(BurnRecord last, std::string_view note = kUnfinishedNote) {
  last.outcome = kOutcomeUnfinished;
  last.exitCode.reset();
  last.chain.clear();
  AddToNote(last, note);
  return last;
}

// Whether a journal holds the attempt's end: a line meant for the record after its start
// that is not its time-out line.
bool EndIsKnown(const JournalContent& content) {
  return content.lines.size() > 1 && !IsTimeOut(content.lines.back());
}

// Whether the tool the journal names still runs: then the attempt is not over.
bool ToolStillRuns(const JournalContent& content) {
  return content.tool && !EndIsKnown(content) &&
         platform::ProcessStart(content.tool->id) == content.tool->start;
}

// Each line the journal meant to record that the record does not hold yet, then its end (when
// given) into the record; then the journal goes. False, with why in recovery, when the record
// cannot be written: the journal stays.
bool CloseAttempt(const std::string& recordPath, const std::string& journalPath,
                  const JournalContent& content, const std::optional<BurnRecord>& end,
                  Recovery& recovery) {
  // Its first line is only its start.
  std::vector<BurnRecord> meant(content.lines.begin() + 1, content.lines.end());
  if (end) {
    meant.push_back(*end);
  }
  RecordWriter writer = RecordWriter::Open(recordPath);
  const long long since = StartSeconds(content.lines.front().startTime).value_or(0);
  std::vector<std::string> bodies;
  for (const BurnRecord& line : meant) {
    std::string body = RecordLineBody(line);
    if (!writer.ok() || !writer.Holds(body, since)) {
      bodies.push_back(std::move(body));
    }
  }
  const bool appended = writer.ok() && writer.Append(bodies);
  recovery.notices.insert(recovery.notices.end(), writer.notices().begin(), writer.notices().end());
  if (!appended) {
    recovery.error = recordPath + "(" + writer.error() + ")";
    return false;
  }
  platform::RemoveFile(journalPath);
  recovery.recovered.push_back(meant.back());
  return true;
}

}  // namespace

std::vector<std::string> RecoveryLines(const Recovery& recovery) {
  std::vector<std::string> lines = recovery.notices;
  for (const BurnRecord& attempt : recovery.recovered) {
    lines.push_back(RecoveredAttemptText(attempt.startTime, attempt.hexPath, attempt.outcome));
  }
  for (const RunningAttempt& attempt : recovery.stillRunning) {
    lines.push_back(PreviousBurnStillRunsText(attempt.last.startTime, attempt.last.hexPath,
                                              attempt.toolProcess));
  }
  for (const std::string& path : recovery.foreign) {
    lines.push_back("烧录记录:" + ForeignJournalText(path));
  }
  if (!recovery.error.empty()) {
    lines.push_back(std::string(kRecoveryFailedText) + recovery.error);
  }
  return lines;
}

std::string JournalFolder(const std::string& recordPath) {
  return platform::DirectoryOf(recordPath) + "journal" + platform::kPathSeparator;
}

AttemptJournal::AttemptJournal(AttemptJournal&&) noexcept = default;
AttemptJournal& AttemptJournal::operator=(AttemptJournal&&) noexcept = default;

AttemptJournal::~AttemptJournal() {
  Leave();
}

std::string NewAttemptId(std::chrono::system_clock::time_point start) {
  static std::atomic<unsigned> attempts{0};
  std::string stamp;
  for (const char c : platform::LocalIsoTime(start).substr(0, 19)) {
    if (c >= '0' && c <= '9') {
      stamp += c;
    }
  }
  const long long milliseconds =
      std::chrono::duration_cast<std::chrono::milliseconds>(start.time_since_epoch()).count() %
      1000;
  char fraction[8];
  std::snprintf(fraction, sizeof fraction, "%03lld", milliseconds);
  return ComputerFileName(platform::ComputerName()) + "-" + stamp + fraction + "-" +
         std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(++attempts);
}

AttemptJournal AttemptJournal::Begin(const std::string& recordPath, const BurnRecord& attempt) {
  AttemptJournal journal;
  const std::string folder = JournalFolder(recordPath);
  unsigned long cause = 0;
  if (!platform::CreateFolders(folder, &cause)) {
    journal.error_ = folder + "(" + platform::SystemErrorText(cause) + ")";
    return journal;
  }
  BurnRecord begun = attempt;
  if (begun.attemptId.empty()) {
    begun.attemptId = NewAttemptId(std::chrono::system_clock::now());
  }
  journal.path_ = folder + begun.attemptId + std::string(kJournalExtension);
  platform::LockedFile file = platform::LockedFile::Open(journal.path_);
  if (!file.ok() || !file.AppendFlushed(JournalLine(begun))) {
    journal.error_ = journal.path_ + "(" + platform::SystemErrorText(file.error()) + ")";
    platform::RemoveFile(journal.path_);  // Half a journal is no journal.
    return journal;
  }
  journal.file_ = std::make_unique<platform::LockedFile>(std::move(file));
  return journal;
}

AttemptJournal AttemptJournal::Adopt(const std::string& path) {
  AttemptJournal journal;
  journal.path_ = path;
  platform::LockedFile file = platform::LockedFile::Open(
      path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
  if (!file.ok()) {
    journal.error_ = path + "(" + platform::SystemErrorText(file.error()) + ")";
    return journal;
  }
  journal.file_ = std::make_unique<platform::LockedFile>(std::move(file));
  return journal;
}

bool AttemptJournal::NoteTool(long long processId, const std::string& start) {
  return file_ && !start.empty() &&
         file_->AppendFlushed(std::string(kJournalToolProcess) + "," + std::to_string(processId) +
                              "," + start + "\r\n");
}

bool AttemptJournal::Expect(const BurnRecord& line) {
  return file_ && file_->AppendFlushed(JournalLine(line));
}

void AttemptJournal::Finish() {
  if (file_) {
    // Removed while still locked, so that nobody else takes it for left behind meanwhile.
    platform::RemoveFile(path_);
    file_.reset();
  }
}

void AttemptJournal::Leave() {
  file_.reset();
}

namespace {

// This computer's journals of the record at journalsOf, closed into recordPath; when that cannot
// be written and fallback is given, into fallback.
void RecoverJournals(const std::string& journalsOf, const std::string& recordPath,
                     const std::string& fallback, Recovery& recovery) {
  const KeyRing ours = OwnKeyRing();
  const std::string station = ComputerFileName(platform::ComputerName());
  for (const std::string& path : JournalsInOrder(journalsOf, /*allComputers=*/false)) {
    // Locked: its program runs, and records the attempt itself.
    const platform::LockedFile held = platform::LockedFile::Open(
        path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
    if (!held.ok()) {
      // Gone meanwhile: another start took it in. Otherwise it cannot be dealt with now.
      if (!held.lockedElsewhere() && platform::IsExistingFile(path)) {
        recovery.error = path + "(" + platform::SystemErrorText(held.error()) + ")";
      }
      continue;
    }
    const std::optional<JournalContent> content = ReadJournal(path);
    if (!content) {
      recovery.error = path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
      continue;
    }
    if (content->lines.empty()) {
      platform::RemoveFile(path);
      continue;
    }
    if (!IsStationsJournal(*content, station, ours)) {
      recovery.foreign.push_back(path);  // Planted: it stays, named, and blocks nothing.
      continue;
    }
    if (ToolStillRuns(*content)) {
      // The device is still being written: the attempt is not over.
      recovery.stillRunning.push_back(
          {path, content->lines.back(), content->tool->id, content->tool->start});
      continue;
    }
    // When none of its lines is the attempt's end, the line that says it never ended.
    const std::optional<BurnRecord> end =
        EndIsKnown(*content) ? std::nullopt
                             : std::optional<BurnRecord>(UnfinishedLine(content->lines.back()));
    Recovery into;
    if (!CloseAttempt(recordPath, path, *content, end, into) && !fallback.empty()) {
      into.error.clear();
      CloseAttempt(fallback, path, *content, end, into);
    }
    recovery.notices.insert(recovery.notices.end(), into.notices.begin(), into.notices.end());
    recovery.recovered.insert(recovery.recovered.end(), into.recovered.begin(),
                              into.recovered.end());
    if (!into.error.empty()) {
      recovery.error = into.error;
      break;  // The record cannot be written now: every journal stays for next time.
    }
  }
}

}  // namespace

Recovery RecoverUnfinishedAttempts(const std::string& recordPath) {
  Recovery recovery;
  // Attempts begun in the fallback folder while the record's folder took nothing go where they
  // belong, or back where they were begun while it still takes nothing.
  if (const std::string fallback = FallbackRecordPath(recordPath);
      !fallback.empty() && platform::IsDirectory(JournalFolder(fallback))) {
    RecoverJournals(fallback, recordPath, fallback, recovery);
    if (!recovery.error.empty()) {
      return recovery;
    }
  }
  RecoverJournals(recordPath, recordPath, "", recovery);
  return recovery;
}

Recovery CloseFollowedAttempt(const std::string& recordPath, AttemptJournal& journal,
                              std::optional<std::uint32_t> exitCode) {
  Recovery recovery;
  const std::optional<JournalContent> content = ReadJournal(journal.path());
  if (!content || content->lines.empty()) {
    recovery.error =
        journal.path() + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
    return recovery;
  }
  BurnRecord end = content->lines.back();
  end.chain.clear();
  if (const std::optional<long long> started = StartSeconds(end.startTime)) {
    const long long now = std::chrono::duration_cast<std::chrono::seconds>(
                              std::chrono::system_clock::now().time_since_epoch())
                              .count();
    end.durationMs = std::max(0LL, now - *started) * 1000;
  }
  if (exitCode) {
    end.outcome = *exitCode == 0 ? kOutcomeSucceeded : kOutcomeFailed;
    end.exitCode = exitCode;
    AddToNote(end, kFollowedEndNote);
  } else {
    end = UnfinishedLine(std::move(end), kEndNotSeenNote);
  }
  if (!journal.Expect(end)) {
    recovery.error =
        journal.path() + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
  }
  if (CloseAttempt(recordPath, journal.path(), *content, end, recovery)) {
    journal.Finish();
  } else {
    journal.Leave();
  }
  return recovery;
}

std::vector<WaitingJournal> WaitingJournals(const std::string& recordPath, bool allComputers,
                                            std::vector<std::string>* foreign) {
  std::vector<WaitingJournal> waiting;
  const std::string thisStation = ComputerFileName(platform::ComputerName());
  std::map<std::string, KeyRing> keys;  // By station.
  for (const std::string& path : JournalsInOrder(recordPath, allComputers)) {
    const std::optional<JournalContent> content = ReadJournal(path);
    if (!content || content->lines.empty()) {
      continue;
    }
    const std::string station(JournalComputer(platform::FileNameOf(path)).value_or(""));
    if (!keys.contains(station)) {
      KeyRing ring = PublishedKeys(platform::DirectoryOf(recordPath), station);
      if (station == thisStation) {
        const KeyRing own = OwnKeyRing();
        ring.keys.insert(ring.keys.end(), own.keys.begin(), own.keys.end());
      }
      keys[station] = std::move(ring);
    }
    if (!IsStationsJournal(*content, station, keys[station])) {
      if (foreign != nullptr) {
        foreign->push_back(path);
      }
      continue;
    }
    const platform::LockedFile held = platform::LockedFile::Open(
        path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
    WaitingJournal journal{path, content->lines.back(), WaitingJournal::State::kLeftBehind};
    if (held.lockedElsewhere() || ToolStillRuns(*content)) {
      journal.state = WaitingJournal::State::kUnderWay;
    } else if (!held.ok() && platform::IsExistingFile(path)) {
      // Its lock cannot be tried (a reader that may only read): left behind only when its tool
      // is known to have ended.
      const bool toolEnded =
          EndIsKnown(*content) ||
          (content->tool && platform::ProcessStart(content->tool->id) != content->tool->start);
      if (!toolEnded) {
        journal.state = WaitingJournal::State::kCannotTell;
      }
    }
    switch (journal.state) {
      case WaitingJournal::State::kUnderWay:
        journal.attempt = UnfinishedLine(journal.attempt, kUnderWayNote);
        break;
      case WaitingJournal::State::kCannotTell:
        journal.attempt = UnfinishedLine(journal.attempt, kCannotTellNote);
        break;
      case WaitingJournal::State::kLeftBehind:
        if (!EndIsKnown(*content)) {
          journal.attempt = UnfinishedLine(journal.attempt);
        }  // Else its end is known, only not in the record yet.
        break;
    }
    waiting.push_back(std::move(journal));
  }
  return waiting;
}

std::vector<BurnRecord> JournalledAttempts(const std::string& recordPath, bool allComputers) {
  std::vector<BurnRecord> attempts;
  for (WaitingJournal& journal : WaitingJournals(recordPath, allComputers)) {
    attempts.push_back(std::move(journal.attempt));
  }
  return attempts;
}

}  // namespace q73::record

namespace q73::record {

JournalMerge::JournalMerge(std::vector<BurnRecord> attempts) : attempts_(std::move(attempts)) {
  for (const BurnRecord& attempt : attempts_) {
    if (!attempt.attemptId.empty()) {
      ids_.push_back(attempt.attemptId);
    }
  }
  std::sort(ids_.begin(), ids_.end());
}

bool JournalMerge::Holds(const BurnRecord& line) const {
  if (!line.attemptId.empty() && std::binary_search(ids_.begin(), ids_.end(), line.attemptId)) {
    return true;
  }
  // Lines and journals of older versions, without an identity.
  for (const BurnRecord& attempt : attempts_) {
    if ((attempt.attemptId.empty() || line.attemptId.empty()) && SameAttempt(line, attempt)) {
      return true;
    }
  }
  return false;
}

}  // namespace q73::record
