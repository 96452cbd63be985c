#include "record/record_journal.h"

#include <atomic>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/system_error.h"
#include "platform/system_identity.h"
#include "record/line_reader.h"
#include "record/record_file.h"
#include "record/texts.h"

namespace q73::record {

namespace {

constexpr std::string_view kJournalExtension = ".csv";

// The lines of a journal, in order; nothing when it cannot be read.
std::optional<std::vector<BurnRecord>> ReadJournal(const std::string& path) {
  const platform::UniqueHandle file = platform::OpenForReading(path);
  if (!file) {
    return std::nullopt;
  }
  std::vector<BurnRecord> lines;
  BurnRecord record;
  // A line that a write left without its end (a full disk) says less than it meant: not read.
  const LinesRead read = ForEachLineForward(file, 0, [&](const FileLine& line) {
    if (line.ended && ReadRecordLine(line.text, record) == LineKind::kRecord) {
      lines.push_back(record);
    }
    return true;
  });
  if (read == LinesRead::kReadFailed) {
    return std::nullopt;
  }
  return lines;
}

// This computer's journals start with its name.
std::string JournalPrefix() {
  return platform::ComputerName() + "-";
}

bool IsJournal(const std::string& name) {
  return name.ends_with(kJournalExtension);
}

// The line of an attempt that never ended, from the last line it meant to record.
BurnRecord UnfinishedLine(BurnRecord last, std::string_view note = kUnfinishedNote) {
  last.outcome = kOutcomeUnfinished;
  last.exitCode.reset();
  last.chain.clear();
  AddToNote(last, note);
  return last;
}

}  // namespace

std::vector<std::string> RecoveryLines(const Recovery& recovery) {
  std::vector<std::string> lines = recovery.notices;
  for (const BurnRecord& attempt : recovery.recovered) {
    lines.push_back(RecoveredAttemptText(attempt.startTime, attempt.hexPath, attempt.outcome));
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

AttemptJournal AttemptJournal::Begin(const std::string& recordPath, const BurnRecord& attempt) {
  static std::atomic<unsigned> attempts{0};
  AttemptJournal journal;
  const std::string folder = JournalFolder(recordPath);
  unsigned long cause = 0;
  if (!platform::CreateFolders(folder, &cause)) {
    journal.error_ = folder + "(" + platform::SystemErrorText(cause) + ")";
    return journal;
  }
  std::string stamp;
  for (const char c : attempt.startTime.substr(0, 19)) {
    if (c >= '0' && c <= '9') {
      stamp += c;
    }
  }
  journal.path_ = folder + JournalPrefix() + stamp + "-" +
                  std::to_string(platform::CurrentProcessId()) + "-" + std::to_string(++attempts) +
                  std::string(kJournalExtension);
  platform::LockedFile file = platform::LockedFile::Open(journal.path_);
  if (!file.ok() || !file.AppendFlushed(ChainedLine(RecordLineBody(attempt), ""))) {
    journal.error_ = journal.path_ + "(" + platform::SystemErrorText(file.error()) + ")";
    platform::RemoveFile(journal.path_);  // Half a journal is no journal.
    return journal;
  }
  journal.file_ = std::make_unique<platform::LockedFile>(std::move(file));
  return journal;
}

bool AttemptJournal::Expect(const BurnRecord& line) {
  return file_ && file_->AppendFlushed(ChainedLine(RecordLineBody(line), ""));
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

Recovery RecoverUnfinishedAttempts(const std::string& recordPath) {
  Recovery recovery;
  const std::string folder = JournalFolder(recordPath);
  for (const std::string& name : platform::FilesIn(folder)) {
    if (!name.starts_with(JournalPrefix()) || !IsJournal(name)) {
      continue;
    }
    const std::string path = folder + name;
    // Locked: its program runs, and records the attempt itself.
    const platform::LockedFile held = platform::LockedFile::Open(
        path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
    if (!held.ok()) {
      continue;
    }
    const std::optional<std::vector<BurnRecord>> lines = ReadJournal(path);
    if (!lines) {
      recovery.error = path + "(" + platform::SystemErrorText(platform::LastSystemError()) + ")";
      continue;
    }
    if (lines->empty()) {
      platform::RemoveFile(path);
      continue;
    }
    // Each line it meant to record (its first is only its start), then, when none of them is
    // the attempt's end, the line that says it never ended.
    std::vector<BurnRecord> meant(lines->begin() + 1, lines->end());
    const BurnRecord& last = lines->back();
    if (lines->size() == 1 || IsTimeOut(last)) {
      meant.push_back(UnfinishedLine(last));
    }
    RecordWriter writer = RecordWriter::Open(recordPath);
    const long long since = StartSeconds(lines->front().startTime).value_or(0);
    std::vector<std::string> bodies;
    for (const BurnRecord& line : meant) {
      std::string body = RecordLineBody(line);
      if (!writer.ok() || !writer.Holds(body, since)) {
        bodies.push_back(std::move(body));
      }
    }
    const bool appended = writer.ok() && writer.Append(bodies);
    recovery.notices.insert(recovery.notices.end(), writer.notices().begin(),
                            writer.notices().end());
    if (!appended) {
      recovery.error = recordPath + "(" + writer.error() + ")";
      break;  // The record cannot be written now: every journal stays for next time.
    }
    platform::RemoveFile(path);
    recovery.recovered.push_back(meant.back());
  }
  return recovery;
}

std::vector<BurnRecord> JournalledAttempts(const std::string& recordPath, bool allComputers) {
  std::vector<BurnRecord> attempts;
  const std::string folder = JournalFolder(recordPath);
  for (const std::string& name : platform::FilesIn(folder)) {
    if (!IsJournal(name) || (!allComputers && !name.starts_with(JournalPrefix()))) {
      continue;
    }
    const std::string path = folder + name;
    const std::optional<std::vector<BurnRecord>> lines = ReadJournal(path);
    if (!lines || lines->empty()) {
      continue;
    }
    const platform::LockedFile held = platform::LockedFile::Open(
        path, platform::LockedFile::IfMissing::kFail, platform::LockedFile::IfLocked::kGiveUp);
    BurnRecord last = lines->back();
    if (held.lockedElsewhere()) {
      last = UnfinishedLine(last, kUnderWayNote);
    } else if (!IsTimeOut(last) && lines->size() > 1) {
      // Its end is known, only not in the record yet.
    } else {
      last = UnfinishedLine(last);
    }
    attempts.push_back(std::move(last));
  }
  return attempts;
}

}  // namespace q73::record
