/*
 * Reads a folder's record files on several threads and turns what they, the waiting journals,
 * lots.csv and the fallback folder show into one FolderCheck of problems, notices and key
 * statements. CheckRecordFolder first gathers what the readers need: journalled attempts, shared
 * first lines, key rings, noted heads and released chains. The readers take file indexes from one
 * atomic counter; each fills only its own element of check.records and hands attempts to visit.
 * Once they are joined, the calling thread alone compares the snapshots with the options, the
 * releases and the fallback folder, so the message lists need no lock.
 */
#include "record/folder_check.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <set>
#include <thread>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "record/record_file.h"
#include "record/record_location.h"
#include "record/station_key.h"
#include "record/texts.h"

namespace q73::record {

namespace {

// lots.csv as verified, and each release's heads: held at their lines by the records read (every
// station's, when every computer's is read).
void TellReleases(const FolderCheckOptions& options, FolderCheck& check) {
  // A lots.csv that fails part way still gives the lines before the failure, so the releases among
  // them are compared below as well.
  if (!check.lots.problem.empty()) {
    check.problems.push_back(check.lots.problem);
  }
  for (size_t i = 0; i < check.lots.lines.size(); ++i) {
    const LotLine& release = check.lots.lines[i];
    if (release.action != LotAction::kRelease) {
      continue;
    }
    // Nothing back means the field cannot be read, which is a problem; an empty field gives an
    // empty list and passes without a word.
    const std::optional<std::vector<ReleasedHead>> heads = ReleasedHeads(release.heads);
    if (!heads) {
      check.problems.push_back(ReleaseHeadsUnreadableText(release.lot, release.time));
      continue;
    }
    for (const ReleasedHead& head : *heads) {
      const auto record =
          std::find_if(check.records.begin(), check.records.end(),
                       [&](const RecordSnapshot& r) { return r.station == head.station; });
      if (record == check.records.end() && !options.everyComputer) {
        continue;  // Another station's, not read.
      }
      bool held = false;
      if (record != check.records.end()) {
        const auto found = record->check.heldChains.find(head.chain);
        held = found != record->check.heldChains.end() && found->second == head.line;
      }
      if (!held) {
        // The entry is made with the first head missed, so a release whose heads are all held has
        // none in releasedHeadsMissing.
        check.releasedHeadsMissing[i].push_back(head);
        check.problems.push_back(
            ReleasedHeadMissingText(release.lot, release.time, head.station, head.line));
      }
    }
  }
}

// The problems and notices one station's file gives.
void TellRecord(const RecordSnapshot& record, const FolderCheckOptions& options,
                FolderCheck& check) {
  // The path is a parameter because problems of the pending file are told under PendingPath(path),
  // not under the record's own path.
  auto problem = [&](const std::string& path, std::string_view what) {
    check.problems.push_back((options.namePaths ? path + ":" : std::string()) + std::string(what));
  };
  const std::string& path = record.path;
  // A file that could not be read is told by its error alone, without a word on its chain. The
  // prefix is left out here: the error CheckRecordFolder sets for an exception already begins with
  // the path.
  if (!record.error.empty()) {
    check.problems.push_back(std::string(kReportReadFailed) + record.error);
  } else if (record.check.brokenLine > 0) {
    problem(path, ChainBrokenText(record.check.brokenLine, record.check.why));
  }
  if (record.lastLineNotEnded) {
    if (options.unendedLineIsProblem) {
      problem(path, ChainBrokenText(record.lines + 1, kLineNotEnded));
    } else {
      check.notices.push_back((options.namePaths ? path + ":" : std::string()) +
                              std::string(kLastLineNotEndedNotice));
    }
  }
  // With neither a record nor pending lines there is nothing that could belong to a station, so
  // nothing is said. Lines of another computer are told only when this first case does not apply.
  if (!record.IsStations() && (record.recordThere || record.pendingLines > 0)) {
    problem(path, kNotAStationsRecord);
  } else if (record.otherComputer.count > 0) {
    problem(path, OtherComputerText(record.otherComputer.first, record.otherComputer.what,
                                    record.otherComputer.count));
  }
  if (record.backwards.count > 0) {
    problem(path,
            BackwardsText(record.backwards.first, record.backwards.what, record.backwards.count));
  }
  if (record.future.count > 0) {
    problem(path, FutureText(record.future.first, record.future.what, record.future.count));
  }
  if (record.shorterThanWritten) {
    problem(path, ShorterThanWrittenText(record.size, *record.shorterThanWritten));
  }
  // Lines set aside count here too, although they alone do not bring up the station question
  // above.
  if (!record.recordThere && (record.pendingLines > 0 || record.setAsideLines > 0)) {
    problem(path, kPendingWithoutRecord);
  }
  if (record.check.badSignatures > 0) {
    problem(path, SignatureProblemText(record.check.badSignatureLine, record.check.badSignatureWhy,
                                       record.check.badSignatures));
  }
  if (record.pendingCheck.badSignatures > 0) {
    problem(PendingPath(path), SignatureProblemText(record.pendingCheck.badSignatureLine,
                                                    record.pendingCheck.badSignatureWhy,
                                                    record.pendingCheck.badSignatures));
  }
  if (record.pendingCheck.brokenLine > 0) {
    problem(PendingPath(path), PendingChainText(ChainBrokenText(record.pendingCheck.brokenLine,
                                                                record.pendingCheck.why)));
  }
}

// How many first lines each file shares with another: files whose first chained lines are the
// same hold the same lines up to where they part (a chain covers every line before it).
std::vector<std::pair<size_t, std::string>> SharedPrefixes(const std::vector<std::string>& paths) {
  // One entry for each path, by the same index: the largest number of shared lines and the file
  // they are shared with. A count of 0 means that the file shares none.
  std::vector<std::pair<size_t, std::string>> shared(paths.size());
  std::map<std::string, std::vector<size_t>> byFirstChain;
  for (size_t i = 0; i < paths.size(); ++i) {
    // Only files with the same first chain can share lines, so grouping by it spares SharedLines
    // every other pair. A file without a chained line joins no group.
    if (std::string first = FirstChainOf(paths[i]); !first.empty()) {
      byFirstChain[first].push_back(i);
    }
  }
  for (const auto& [chain, files] : byFirstChain) {
    for (const size_t i : files) {
      // Both orders of a pair are compared, since each file needs its own answer: three files in a
      // group cost six calls.
      for (const size_t j : files) {
        if (i == j) {
          continue;
        }
        const size_t lines = SharedLines(paths[i], paths[j]);
        // The longest shared part wins: a file sharing 10 lines with one and 25 with another keeps
        // 25 and that path. On a tie the file earlier in paths stays.
        if (lines > shared[i].first) {
          shared[i] = {lines, paths[j]};
        }
      }
    }
  }
  return shared;
}

// This station's lines that the fallback folder keeps: told until they are moved in.
void TellFallback(const std::string& folder, FolderCheck& check) {
  const std::string fallback = FallbackRecordPath(RecordPath(folder));
  if (fallback.empty()) {
    return;
  }
  size_t lines = 0;
  RecordReader reader(fallback);
  while (reader.Next()) {
    ++lines;
  }
  if (lines > 0) {
    check.problems.push_back(FallbackLinesText(lines, fallback));
  }
  std::vector<std::string> foreign;
  // Only this computer's journals are asked for, whatever everyComputer says. The foreign ones go
  // to a list of their own because check.foreignJournals already holds the record folder's, which
  // have been told by now.
  const std::vector<WaitingJournal> journals =
      WaitingJournals(fallback, /*allComputers=*/false, &foreign);
  for (const std::string& path : foreign) {
    check.foreignJournals.push_back(path);
    check.problems.push_back(ForeignJournalText(path));
  }
  // These journals are told only by their number; they are not added to check.journals, and their
  // attempts are not merged.
  if (!journals.empty()) {
    check.problems.push_back(FallbackJournalsText(journals.size(), JournalFolder(fallback)));
  }
}

// The keys a station's lines are checked with: those it published, or of them those pinned.
KeyRing StationKeys(const std::string& folder, const std::string& station,
                    const FolderCheckOptions& options, FolderCheck& check) {
  KeyRing published = PublishedKeys(folder, station);
  const auto pinned = options.pinnedKeys.find(station);
  // Without an entry for the station every published key is good. An entry with an empty set is
  // different: it leaves no key at all.
  if (pinned == options.pinnedKeys.end()) {
    return published;
  }
  KeyRing ring;
  // The ring gets the keys both published and pinned. With A and the current B published, and A
  // and C pinned, it holds A; B is told as published but not pinned, and C, in the loop below, as
  // missing. A key no longer current that is not pinned is left out without a message.
  for (const StationKey& key : published.keys) {
    if (pinned->second.contains(key.fingerprint)) {
      ring.keys.push_back(key);
    } else if (key.current) {
      check.problems.push_back(PublishedNotPinnedText(station, key.fingerprint));
    }
  }
  for (const std::string& fingerprint : pinned->second) {
    if (ring.Find(fingerprint) == nullptr) {
      check.problems.push_back(PinnedKeyMissingText(station, fingerprint));
    }
  }
  return ring;
}

// What is said of a station's key: its fingerprint and from which line on it signs; a key that
// took another's place in its lines.
void TellKeys(const RecordSnapshot& record, const KeyRing& keys, const FolderCheckOptions& options,
              FolderCheck& check) {
  if (record.station.empty() || (!record.recordThere && record.pendingLines == 0)) {
    return;
  }
  // An unsigned last line is a problem only where the station has keys to sign with and its chain
  // is whole; a break has been told by TellRecord already.
  if (!keys.keys.empty() && record.check.chained > 0 && !record.check.lastSigned &&
      record.check.brokenLine == 0) {
    check.problems.push_back((options.namePaths ? record.path + ":" : std::string()) +
                             LastLineUnsignedText(record.station));
  }
  // The current key is shown, else the first in the ring, else the text for a station without a
  // key. The pointer goes into keys, which the caller keeps alive.
  const auto current = std::find_if(keys.keys.begin(), keys.keys.end(),
                                    [](const StationKey& key) { return key.current; });
  const StationKey* shown = current != keys.keys.end() ? &*current
                            : !keys.keys.empty()       ? &keys.keys.front()
                                                       : nullptr;
  check.stationKeys.push_back(
      shown != nullptr
          ? StationKeyText(record.station, shown->fingerprint, record.check.firstSignedLine)
          : StationWithoutKeyText(record.station, record.check.firstSignedLine));
  // The first entry is the key the signed lines begin with, not a change, so three entries give
  // two notices.
  for (size_t i = 1; i < record.check.keysFrom.size(); ++i) {
    check.notices.push_back(KeyChangedText(record.station, record.check.keysFrom[i].first,
                                           record.check.keysFrom[i].second));
  }
}

}  // namespace

// Returns only when every file has been read. Several threads can be inside visit at once, so it
// must guard whatever its calls share. A std::exception it throws is caught in the reader and
// becomes the error of the file being read.
FolderCheck CheckRecordFolder(
    const std::string& folder, const FolderCheckOptions& options,
    const std::function<void(size_t record, const BurnRecord&, const AttemptPlace&,
                             bool timeInDoubt)>& visit) {
  FolderCheck check;
  // Attempts under way or left behind: the record is not whole while they wait, and each counts
  // in place of the lines its attempt has so far.
  check.journals =
      WaitingJournals(RecordPath(folder), options.everyComputer, &check.foreignJournals);
  // Foreign journals are only told: they do not reach journalled, so they keep no attempt of the
  // records from visit.
  for (const std::string& path : check.foreignJournals) {
    check.problems.push_back(ForeignJournalText(path));
  }
  std::vector<BurnRecord> journalled;
  for (const WaitingJournal& journal : check.journals) {
    const BurnRecord& attempt = journal.attempt;
    const std::string hexFile = conversion::KeptPath(attempt.hexPath, options.files);
    // Only a journal left behind makes Verified() false; the other two states are notices.
    // Whatever the state, the attempt is merged below and stands in place of its lines.
    switch (journal.state) {
      case WaitingJournal::State::kLeftBehind:
        check.problems.push_back(
            JournalWaitingText(attempt.computer, attempt.startTime, hexFile, journal.path));
        break;
      case WaitingJournal::State::kUnderWay:
        check.notices.push_back(UnderWayText(attempt.startTime, hexFile) + "(" + attempt.computer +
                                ")");
        break;
      case WaitingJournal::State::kCannotTell:
        check.notices.push_back(CannotTellText(attempt.startTime, hexFile, journal.path));
        break;
    }
    journalled.push_back(attempt);
  }
  // Built before the threads start and const from then on, as all readers ask it at once.
  const JournalMerge journals(std::move(journalled));

  // An index into paths means the same file in shared, keys and check.records, and is what visit
  // gets as record.
  const std::vector<std::string> paths =
      options.paths.empty() ? RecordsInFolder(folder) : options.paths;
  const std::vector<std::pair<size_t, std::string>> shared = SharedPrefixes(paths);
  // Sized before the readers start: growing the vector while they write would move the elements
  // under them.
  check.records.resize(paths.size());
  std::vector<KeyRing> keys(paths.size());
  for (size_t i = 0; i < paths.size(); ++i) {
    // A file name that gives no station leaves an empty ring. StationKeys may add problems, so it
    // runs here and not in the readers.
    if (const std::optional<std::string> station =
            StationOfFileName(platform::FileNameOf(paths[i]))) {
      keys[i] = StationKeys(folder, *station, options, check);
    }
  }
  // The heads the lots' releases noted, looked for in each station's record as it is read.
  check.lots = ReadLots(folder);
  // A chain noted by several releases is looked for once, as the set drops duplicates. A heads
  // field that cannot be read adds nothing here; TellReleases tells it later.
  std::map<std::string, std::set<std::string, std::less<>>, std::less<>> releasedChains;
  for (const LotLine& line : check.lots.lines) {
    if (line.action == LotAction::kRelease) {
      for (const ReleasedHead& head :
           ReleasedHeads(line.heads).value_or(std::vector<ReleasedHead>{})) {
        releasedChains[head.station].insert(head.chain);
      }
    }
  }
  // Each file read and checked on a thread of its own, as many at once as the computer has
  // cores: ten stations' years cost what the slowest file costs.
  std::atomic<size_t> next{0};
  auto readRecords = [&] {
    // Taking the index and raising the counter are one atomic step, so no file is read twice. With
    // three files and two threads, whichever is done first takes the third.
    for (size_t i = next++; i < paths.size(); i = next++) {
      SnapshotOptions each;
      each.now = options.now;
      each.sharedLines = shared[i].first;
      each.keys = &keys[i];
      if (const std::optional<std::string> station =
              StationOfFileName(platform::FileNameOf(paths[i]))) {
        if (const auto head = options.heads.find(*station); head != options.heads.end()) {
          each.head = head->second;
        }
        // The snapshot options point into keys and releasedChains, so neither may change or go
        // before the threads are joined.
        if (const auto chains = releasedChains.find(*station); chains != releasedChains.end()) {
          each.heldChains = &chains->second;
        }
      }
      // Whatever escapes a reader (memory running out) is that file's failure, never a crash.
      try {
        check.records[i] = ReadRecordSnapshot(
            paths[i], each,
            [&](const BurnRecord& attempt, const AttemptPlace& place, bool timeInDoubt) {
              // An attempt that a journal holds would be counted twice if its lines were given as
              // well.
              if (!journals.Holds(attempt)) {
                visit(i, attempt, place, timeInDoubt);
              }
            });
      } catch (const std::exception& error) {
        // The assignment above did not happen, so the path is set here too; the messages and the
        // caller need it to name the file.
        check.records[i].path = paths[i];
        check.records[i].error = paths[i] + "(" + error.what() + ")";
      }
    }
  };
  std::vector<std::thread> readers;
  // Twelve files on sixteen cores give 8 threads, three files give 3. hardware_concurrency may
  // return 0 when it cannot tell, which counts as one core.
  const size_t threads =
      std::min<size_t>({paths.size(), std::max(1u, std::thread::hardware_concurrency()), 8});
  // Counting starts at 1 because the calling thread reads too, in the call below. With no files no
  // thread starts and that call returns at once.
  for (size_t i = 1; i < threads; ++i) {
    readers.emplace_back(readRecords);
  }
  readRecords();
  // Nothing may look at check.records before this: joining is what makes the readers' writes
  // visible here, and they use this function's locals by reference.
  for (std::thread& reader : readers) {
    reader.join();
  }
  // Told in the order of paths, not in that of finishing, so the same folder gives its messages in
  // the same order each time.
  for (size_t i = 0; i < paths.size(); ++i) {
    TellRecord(check.records[i], options, check);
    TellKeys(check.records[i], keys[i], options, check);
    // Both files of a pair get a message, each naming the other or whichever file it shares more
    // lines with.
    if (shared[i].first > 0) {
      check.problems.push_back((options.namePaths ? paths[i] + ":" : std::string()) +
                               SharedLinesText(shared[i].first, shared[i].second));
    }
  }
  for (const auto& [station, head] : options.heads) {
    const auto record = std::find_if(check.records.begin(), check.records.end(),
                                     [&](const RecordSnapshot& r) { return r.station == station; });
    // A noted head whose station has no record here is a problem as well: the whole file may be
    // gone.
    if (record == check.records.end()) {
      check.problems.push_back(NoSuchStationText(station) + ";" +
                               StationHeadMissingText(station, head));
    } else if (!record->check.headFound()) {
      check.problems.push_back(StationHeadMissingText(station, head));
    } else {
      check.headsFound.push_back(StationHeadFoundText(station, head, record->check.headLine));
    }
  }
  // Needs the finished snapshots, since it looks for each released head in their heldChains.
  TellReleases(options, check);
  for (const auto& [station, pinned] : options.pinnedKeys) {
    // Pinned keys say that a record of the station is expected; without one, none of the checks
    // above would have mentioned them.
    if (std::none_of(check.records.begin(), check.records.end(),
                     [&](const RecordSnapshot& r) { return r.station == station; })) {
      check.problems.push_back(NoSuchStationText(station));
    }
  }
  TellFallback(folder, check);
  return check;
}

}  // namespace q73::record
