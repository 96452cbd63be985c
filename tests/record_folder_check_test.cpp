// What verify-record and the production report say of a record folder altered or left faulty,
// each alteration on two stations' records as a burn writes them: the verdict of each (they read
// the folder through one check, but the report tells a last line without its end rather than
// failing on it, and knows no heads noted on paper), with and without a head noted, and how many
// attempts the report still counts.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/locked_file.h"
#include "platform/paths.h"
#include "platform/system_identity.h"
#include "record/folder_check.h"
#include "record/record_chain.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "record/record_location.h"
#include "record/serial_index.h"
#include "record/station_key.h"
#include "record/texts.h"
#include "report/production_report.h"
#include "report/report_csv.h"
#include "tests/rewritten_record.h"
#include "tests/test_support.h"

namespace q73::record {
namespace {

// Builds records with the program's own append calls in a scratch folder, changes files there, and
// reads the result back through the folder check, the chain check and the production report. Burn
// makes one complete attempt, and the fixture decides which file it goes to by the computer name
// in it. The table test starts each case from the same seven attempts and takes the stations' last
// chains before the change, since those stand for heads noted earlier. The other tests follow a
// noted head, lines moved in from the fallback folder, and a forged line moved in from a pending
// file.
BurnRecord Burn(const std::string& time, const std::string& outcome, const std::string& serial,
                const std::string& station) {
  BurnRecord burn;
  burn.startTime = time;
  burn.durationMs = 4100;
  burn.outcome = outcome;
  // Any outcome but 成功 gets exit code 1, so an attempt made here as 未结束 carries one too.
  burn.exitCode = outcome == "成功" ? 0u : 1u;
  burn.hexPath = "C:\\Q73\\dst_q73_parameters.hex";
  burn.sha256 = std::string(64, 'a');
  burn.user = "tech";
  burn.computer = station;
  burn.toolSha256 = std::string(64, 'c');
  burn.serial = serial;
  burn.gtin = "04012345678901";
  burn.lot = "LOT-A";
  static int attempts = 0;
  // The digits of the time are cut out by position, so the time must have the form
  // 2026-12-01T09:00:00+08:00. With station LINE-1 and the counter at 1 that gives
  // LINE-1-20261201090000000-7-1. The static counter runs on through the whole process, which
  // keeps two attempts of the same station and second apart.
  burn.attemptId = station + "-" + time.substr(0, 4) + time.substr(5, 2) + time.substr(8, 2) +
                   time.substr(11, 2) + time.substr(14, 2) + time.substr(17, 2) + "000-7-" +
                   std::to_string(++attempts);
  return burn;
}

// Holds one scratch folder for a whole test, with the records under "records" and this computer's
// fallback data under "data". The helpers take station names and turn them into paths, so a test
// never spells out a record's file name itself.
class RecordFolderCheckTest : public ::testing::Test {
 public:
  RecordFolderCheckTest() {
    // This computer's fallback folder is this test's.
    environment.Set("XDG_DATA_HOME", folder.Path("data"));
  }
  // Ends with the separator because callers put file names straight after it, as in Folder() +
  // "x".
  std::string Folder() const { return folder.Path("records") + platform::kPathSeparator; }
  std::string Station(const std::string& name) const { return StationRecordPath(Folder(), name); }
  // The file is chosen by burn.computer, so a line put in here is always in its own station's
  // record. Cases that need a line in the wrong record call AppendBurnRecord themselves.
  // ASSERT_TRUE leaves only this helper when it fails; the calling test is marked failed but runs
  // on.
  void Append(const BurnRecord& burn) {
    ASSERT_TRUE(AppendBurnRecord(Station(burn.computer), burn).ok);
  }
  // Two stations: seven attempts of lot LOT-A on 2026-12-01 and 2026-12-02.
  void TwoStations() {
    Append(Burn("2026-12-01T09:00:00+08:00", "成功", "SN1", "LINE-1"));
    Append(Burn("2026-12-01T09:01:00+08:00", "失败", "SN2", "LINE-1"));
    Append(Burn("2026-12-01T09:02:00+08:00", "成功", "SN2", "LINE-1"));
    Append(Burn("2026-12-01T09:03:00+08:00", "成功", "SN3", "LINE-1"));
    Append(Burn("2026-12-02T10:00:00+08:00", "成功", "SN4", "LINE-2"));
    Append(Burn("2026-12-02T10:01:00+08:00", "成功", "SN5", "LINE-2"));
    Append(Burn("2026-12-02T10:02:00+08:00", "失败", "SN6", "LINE-2"));
  }
  // No head is asked for here (the empty second argument); only the chain of the last line is
  // wanted, which the tests then use as a noted head.
  std::string LastChainOf(const std::string& station) {
    return CheckRecordChain(Station(station), "").lastChain;
  }

  // Members are destroyed in reverse order, so the environment guard goes while the folder its
  // variable points into is still there. Keep folder declared first.
  test::ScratchFolder folder;
  test::EnvironmentGuard environment;
};

TEST_F(RecordFolderCheckTest, EachAlterationAndFaultWithTheVerdictsOfVerifyRecordAndTheReport) {
  struct Case {
    const char* what;
    // Gets the fixture as an argument and runs only after the folder has been filled anew, so a
    // case must look up its paths through it when it runs.
    std::function<void(RecordFolderCheckTest&)> alter;
    bool verifies;        // verify-record --all, no head.
    bool reportVerifies;  // The report's top: green.
    size_t counted;       // The attempts the report counts.
    std::string says;     // Part of what either says (a problem or a notice); empty: nothing.
    // With the heads of both stations noted before the alteration: whether verify-record passes.
    bool verifiesWithHeads;
  };
  const std::string journals = "journal";
  const Case cases[] = {
      {"as written", [](auto&) {}, true, true, 7, "", true},
      {"a copy of a record, named as Windows names a copy",
       [](auto& t) {
         // The count stays at 7 and not 11: the four attempts in the copy are not counted a second
         // time.
         std::filesystem::copy_file(test::FsPath(t.Station("LINE-1")),
                                    test::FsPath(t.Folder() + "burns-LINE-1 - 副本.csv"));
       },
       false, false, 7, std::string(kNotAStationsRecord), false},
      {"a report written under a record's name",
       [](auto& t) {
         const report::ProductionReport made =
             report::MakeProductionReport(t.Folder(), {.lot = "LOT-A"}, {});
         test::WriteBytes(t.Folder() + "burns-REPORT.csv", report::ReportCsv(made));
       },
       false, false, 7, std::string(kNotAStationsRecord), false},
      {"two stations' files swapped",
       [](auto& t) {
         // The swap goes through a third name, because renaming one record straight onto the other
         // would replace it. Afterwards every line names the other station, and the report counts
         // none of the seven.
         std::filesystem::rename(test::FsPath(t.Station("LINE-1")), test::FsPath(t.Folder() + "x"));
         std::filesystem::rename(test::FsPath(t.Station("LINE-2")),
                                 test::FsPath(t.Station("LINE-1")));
         std::filesystem::rename(test::FsPath(t.Folder() + "x"), test::FsPath(t.Station("LINE-2")));
       },
       false, false, 0, std::string(kNotAStationsRecord), false},
      {"a line of another computer in a station's record",
       [](auto& t) {
         // The time lies within the report's period and the line is appended in the regular way,
         // so the expected count of 7 shows that a line naming another computer is left out.
         BurnRecord other = Burn("2026-12-01T11:00:00+08:00", "成功", "SN9", "LINE-9");
         ASSERT_TRUE(AppendBurnRecord(t.Station("LINE-1"), other).ok);
       },
       false, false, 7, "的计算机名是 LINE-9,不是这个工位的", false},
      {"a station's record deleted: no file shows it, a head noted does",
       [](auto& t) { std::filesystem::remove(test::FsPath(t.Station("LINE-2"))); }, true, true, 4,
       "", false},
      {"the last line deleted: shorter than its writer left it",
       [](auto& t) {
         std::vector<std::string> lines = test::FileLines(t.Station("LINE-1"));
         lines.pop_back();
         test::WriteFileLines(t.Station("LINE-1"), lines);
       },
       false, false, 6, "比写入它的程序最后留下的", false},
      {"the last line deleted, the index with its stamp too: only a head noted shows it",
       [](auto& t) {
         std::vector<std::string> lines = test::FileLines(t.Station("LINE-1"));
         lines.pop_back();
         test::WriteFileLines(t.Station("LINE-1"), lines);
         // This removal is all that differs from the case before. Without the index folder nothing
         // in the folder tells of the cut, and both verdicts turn to a pass. The head noted for
         // LINE-1 was the chain of the line now gone, so the check with heads still fails.
         std::filesystem::remove_all(test::FsPath(IndexFolder(t.Station("LINE-1"))));
       },
       true, true, 6, "", false},
      {"written anew whole from the format without the key, a failure made a success",
       [](auto& t) {
         test::Rechain(t.Station("LINE-1"), [](std::string& body, const std::string&) {
           if (const size_t at = body.find(",失败,"); at != std::string::npos) {
             body.replace(at, std::string(",失败,").size(), ",成功,");
           }
         });
       },
       false, false, 7, "第 3 行签名与工位的公钥不符", false},
      {"written anew whole without its signatures, as if by a version before keys",
       [](auto& t) {
         test::Rechain(t.Station("LINE-1"), [](std::string& body, const std::string&) {
           // The comma put back keeps the signature column in place but empty, so the line has its
           // usual number of columns.
           body = std::string(SignedPart(body)) + ",";
         });
       },
       false, false, 7, "最后一行没有签名", false},
      {"a line appended dated in the past",
       [](auto& t) {
         // Appended in the regular way, so only its time is wrong. 2026-11-20 lies before the
         // report's period, which is why the count stays at 7 although the line is reported. The
         // line dated 2099 in the next case falls after the period in the same way.
         ASSERT_TRUE(AppendBurnRecord(t.Station("LINE-2"),
                                      Burn("2026-11-20T10:00:00+08:00", "成功", "SN7", "LINE-2"))
                         .ok);
       },
       false, false, 7, "比前面的行早了一个多小时", false},
      {"a line dated more than a day ahead",
       [](auto& t) {
         ASSERT_TRUE(AppendBurnRecord(t.Station("LINE-2"),
                                      Burn("2099-01-01T10:00:00+08:00", "成功", "SN7", "LINE-2"))
                         .ok);
       },
       false, false, 7, "在现在的一天以后", false},
      {"an older header and a line without a chain put in as line 2",
       [](auto& t) {
         std::vector<std::string> lines = test::FileLines(t.Station("LINE-1"));
         const std::string header = RecordHeader();
         // Skips the three bytes of the byte-order mark, which belongs only at the start of a
         // file, and stops before the first column that the older form did not have. The line put
         // in below it names LINE-1, so it does not fail for a foreign computer name, and its
         // November date keeps it out of the count.
         lines.insert(lines.begin() + 1, header.substr(3, header.find(",工具SHA-256") - 3));
         lines.insert(lines.begin() + 2,
                      "2026-11-01T08:00:00+08:00,900,成功,0,C:\\a.hex,abc,,tech,LINE-1,"
                      "C:\\f.exe,ok,,,");
         test::WriteFileLines(t.Station("LINE-1"), lines);
       },
       false, false, 7, std::string(kOlderHeaderInserted), false},
      {"a line put into a station's pending file",
       [](auto& t) {
         BurnRecord forged = Burn("2026-12-02T11:00:00+08:00", "成功", "SN8", "LINE-2");
         test::WriteBytes(
             PendingPath(t.Station("LINE-2")),
             RecordHeader() + ChainedLine(RecordLineBody(forged), std::string(64, 'f')));
       },
       false, false, 8, "等待写入的行(.pending.csv)第 2 行不对", false},
      {"pending lines of a station whose record is not there",
       [](auto& t) {
         BurnRecord waiting = Burn("2026-12-02T11:00:00+08:00", "成功", "SN8", "LINE-3");
         const std::string body = RecordLineBody(waiting);
         // This chain is right, starting from kChainStart, so the missing record of LINE-3 is the
         // one thing for the check to report.
         test::WriteBytes(PendingPath(t.Station("LINE-3")),
                          RecordHeader() + ChainedLine(body, ChainAfter(kChainStart, body)));
       },
       false, false, 8, std::string(kPendingWithoutRecord), false},
      {"a last line without its end (a writer killed, or one writing now): verify-record fails "
       "it, the report tells it",
       [](auto& t) {
         const std::string text = test::ReadBytes(t.Station("LINE-1"));
         // The text stops inside the path, without a line end. Its time and outcome could already
         // be read, yet the count stays at 7.
         test::WriteBytes(t.Station("LINE-1"), text + "2026-12-01T09:04:00+08:00,4100,成功,0,C:");
       },
       false, true, 7, "最后一行没有写完", false},
      {"an attempt left behind in its journal",
       [&journals](auto& t) {
         BurnRecord left = Burn("2026-12-02T12:00:00+08:00", "未结束", "SN8", "LINE-2");
         const std::string folder = t.Folder() + journals;
         std::filesystem::create_directories(test::FsPath(folder));
         // Leave gives the journal up as a killed program would, so the attempt stays in the
         // journal without a line in the record. The report counts it as the eighth.
         AttemptJournal::Begin(t.Station("LINE-2"), left).Leave();
         (void)folder;
       },
       false, false, 8, "有一次烧录还在日志里", false},
      {"a journal planted: a line of the record, its serial changed, under the station's name",
       [&journals](auto& t) {
         BurnRecord planted;
         // Index 1 is the first line after the header, SN4. Everything but the serial and the
         // chain is kept as read, so the signature in the planted line was made for other text.
         const std::string line = test::FileLines(t.Station("LINE-2"))[1];
         ASSERT_EQ(ReadRecordLine(line, planted), LineKind::kRecord);
         planted.serial = "FORGED9";
         planted.chain.clear();
         const std::string folder = t.Folder() + journals;
         std::filesystem::create_directories(test::FsPath(folder));
         test::WriteBytes(folder + platform::kPathSeparator + "LINE-2-20200101000000-1-1.csv",
                          ChainedLine(RecordLineBody(planted), ""));
       },
       false, false, 7, "不是本工位写的日志", false},
      {"a journal dropped: no file shows it", [](auto&) {}, true, true, 7, "", true},
      {"lines kept in the fallback folder",
       [](auto& t) {
         BurnRecord elsewhere = Burn("2026-12-02T13:00:00+08:00", "成功", "SN8", "");
         // RecordPath takes no station and gives this computer's own record, so the line has to
         // carry this computer's name and not one of the LINE names.
         elsewhere.computer = platform::ComputerName();
         ASSERT_TRUE(AppendBurnRecord(RecordPath(FallbackFolder()), elsewhere).ok);
         (void)t;
       },
       false, false, 7, "暂时记在", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one fixture and so one folder; without this, the files of one case would
    // spoil the next.
    std::filesystem::remove_all(test::FsPath(Folder()));
    TwoStations();
    // Must come before the alteration: read afterwards, the chains would be those of the altered
    // files and would match them.
    const std::map<std::string, std::string> heads = {{"LINE-1", LastChainOf("LINE-1")},
                                                      {"LINE-2", LastChainOf("LINE-2")}};
    c.alter(*this);
    FolderCheckOptions verify;
    verify.now = std::chrono::duration_cast<std::chrono::seconds>(
                     std::chrono::system_clock::now().time_since_epoch())
                     .count();
    const auto none = [](size_t, const BurnRecord&, const AttemptPlace&, bool) {};
    const FolderCheck check = CheckRecordFolder(Folder(), verify, none);
    EXPECT_EQ(check.Verified(), c.verifies) << (check.problems.empty() ? "" : check.problems[0]);
    // The heads are set only now, so that check keeps the result without them. The texts searched
    // below come from that first check, which is why a case that only a head reveals has an empty
    // says.
    verify.heads = heads;
    EXPECT_EQ(CheckRecordFolder(Folder(), verify, none).Verified(), c.verifiesWithHeads);

    // The period covers both days of the seven attempts, and the count takes in only what falls
    // inside it. The report is given no heads, so its verdict is to be compared with the first
    // check.
    const report::ProductionReport made = report::MakeProductionReport(
        Folder(), {.from = "2026-12-01", .to = "2026-12-02"},
        {platform::LocalIsoTime(std::chrono::system_clock::now()), "qa", "QA-1", "t"});
    EXPECT_EQ(made.Verified(), c.reportVerifies) << (made.problems.empty() ? "" : made.problems[0]);
    EXPECT_EQ(made.total.attempts, c.counted);
    // What a case kept in this computer's fallback folder goes (under Wine the folder is the
    // prefix's, shared by every test).
    const std::string fallback = RecordPath(FallbackFolder());
    // Comes after the last read of the folder, since the fallback case needs its lines until then.
    // In the other cases there is usually nothing to remove, and remove does not fail on a missing
    // file.
    std::filesystem::remove(test::FsPath(fallback));
    RemoveSerialIndex(fallback);
    if (!c.says.empty()) {
      std::string said;
      for (const auto* texts : {&check.problems, &check.notices, &made.problems, &made.notices}) {
        for (const std::string& text : *texts) {
          said += text + "\n";
        }
      }
      EXPECT_NE(said.find(c.says), std::string::npos) << said;
    }
  }
}

// A head noted on paper is its station's: found there, where it is; given for another station,
// or for a station that has no record, it fails.
TEST_F(RecordFolderCheckTest, AHeadIsCheckedInItsOwnStationsRecord) {
  TwoStations();
  const std::string head = LastChainOf("LINE-1");
  const auto none = [](size_t, const BurnRecord&, const AttemptPlace&, bool) {};
  FolderCheckOptions options;
  options.heads = {{"LINE-1", head}};
  FolderCheck check = CheckRecordFolder(Folder(), options, none);
  EXPECT_TRUE(check.Verified());
  ASSERT_EQ(check.headsFound.size(), 1u);
  EXPECT_EQ(check.headsFound[0], StationHeadFoundText("LINE-1", head, 5));
  // LINE-2 has a record, but this chain is not in it. That the chain stands in the record of
  // LINE-1 must not help.
  options.heads = {{"LINE-2", head}};
  check = CheckRecordFolder(Folder(), options, none);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_EQ(check.problems[0], StationHeadMissingText("LINE-2", head));
  options.heads = {{"LINE-7", head}};
  EXPECT_FALSE(CheckRecordFolder(Folder(), options, none).Verified());
}

// Lines written while the record folder took nothing are named until the next append that can
// write there moves them in, chained, in order, and says so; then nothing stays elsewhere.
TEST_F(RecordFolderCheckTest, TheFallbackRecordIsMovedInByTheNextAppend) {
  const std::string computer = platform::ComputerName();
  const std::string record = RecordPath(Folder());
  const std::string fallback = FallbackRecordPath(record);
  ASSERT_EQ(fallback, RecordPath(FallbackFolder()));
  BurnRecord first = Burn("2026-12-01T09:00:00+08:00", "成功", "SN1", computer);
  first.computer = computer;
  ASSERT_TRUE(AppendBurnRecord(record, first).ok);
  std::vector<BurnRecord> elsewhere;
  for (const char* serial : {"SN2", "SN3"}) {
    // Both lines have the same time, so the order expected later can come only from their order in
    // the file, not from sorting by time.
    BurnRecord burn = Burn("2026-12-01T10:00:00+08:00", "成功", serial, computer);
    burn.computer = computer;
    ASSERT_TRUE(AppendBurnRecord(fallback, burn).ok);
    elsewhere.push_back(burn);
  }
  const auto none = [](size_t, const BurnRecord&, const AttemptPlace&, bool) {};
  FolderCheck check = CheckRecordFolder(Folder(), {}, none);
  ASSERT_EQ(check.problems.size(), 1u);
  EXPECT_EQ(check.problems[0], FallbackLinesText(2, fallback));

  BurnRecord next = Burn("2026-12-01T11:00:00+08:00", "失败", "SN4", computer);
  next.computer = computer;
  // The two waiting lines have to go in ahead of this one. Their time, 10:00, lies between SN1 at
  // 09:00 and this line at 11:00, so the finished record also runs forward in time.
  const AppendResult appended = AppendBurnRecord(record, next);
  ASSERT_TRUE(appended.ok);
  ASSERT_EQ(appended.notices.size(), 1u);
  EXPECT_EQ(appended.notices[0], FallbackMovedText(2, fallback, record));
  EXPECT_FALSE(test::Exists(fallback));
  std::vector<std::string> serials;
  RecordReader reader(record);
  while (const std::optional<BurnRecord> line = reader.Next()) {
    serials.push_back(line->serial);
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"SN1", "SN2", "SN3", "SN4"}));
  check = CheckRecordFolder(Folder(), {}, none);
  EXPECT_TRUE(check.Verified()) << check.problems[0];
  EXPECT_TRUE(CheckRecordChain(record, "").intact());

  // A move that ended after its lines went in and before the fallback record went: the next
  // append finds them in the record already and puts them in once.
  BurnRecord again = Burn("2026-12-01T12:00:00+08:00", "成功", "SN5", computer);
  again.computer = computer;
  ASSERT_TRUE(AppendBurnRecord(fallback, again).ok);
  // Saved before the next append, which moves SN5 in and removes the fallback record. Writing
  // these bytes back afterwards gives the state of a move stopped before that removal, with SN5 in
  // both places.
  const std::string kept = test::ReadBytes(fallback);
  ASSERT_TRUE(
      AppendBurnRecord(record, Burn("2026-12-01T12:30:00+08:00", "成功", "SN6", computer)).ok);
  test::WriteBytes(fallback, kept);
  ASSERT_TRUE(
      AppendBurnRecord(record, Burn("2026-12-01T13:00:00+08:00", "成功", "SN7", computer)).ok);
  serials.clear();
  RecordReader reread(record);
  while (const std::optional<BurnRecord> line = reread.Next()) {
    serials.push_back(line->serial);
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"SN1", "SN2", "SN3", "SN4", "SN5", "SN6", "SN7"}));
}

// A line put into a pending file goes into the record as it stands when the pending lines are
// moved in: the record shows where, rather than chaining it in as if it were a burn's.
TEST_F(RecordFolderCheckTest, AForgedPendingLineBreaksTheRecordWhenMovedIn) {
  const std::string record = Station("LINE-1");
  ASSERT_TRUE(
      AppendBurnRecord(record, Burn("2026-12-01T09:00:00+08:00", "成功", "SN1", "LINE-1")).ok);
  BurnRecord waiting = Burn("2026-12-01T09:01:00+08:00", "成功", "SN2", "LINE-1");
  // Signed as the station signs a line that waits.
  waiting.signature =
      SignatureField(LoadOwnKey(false).value(), kChainStart, SignedPart(RecordLineBody(waiting)));
  const std::string body = RecordLineBody(waiting);
  const std::string chain = ChainAfter(kChainStart, body);
  BurnRecord forged = Burn("2026-12-01T09:02:00+08:00", "成功", "SN3", "LINE-1");
  test::WriteBytes(PendingPath(record),
                   RecordHeader() + ChainedLine(body, chain) +
                       ChainedLine(RecordLineBody(forged), std::string(64, 'e')));
  // Appending SN4 is what moves the pending lines in, ahead of SN4 itself. The append must succeed
  // even though one of those lines is forged; finding it is left to the chain check.
  ASSERT_TRUE(
      AppendBurnRecord(record, Burn("2026-12-01T09:03:00+08:00", "成功", "SN4", "LINE-1")).ok);
  const ChainCheck check = CheckRecordChain(record, "");
  EXPECT_EQ(check.brokenLine, 4u) << "the forged line, after the header, SN1 and SN2";
  EXPECT_EQ(check.why, kChainDoesNotFollow);
}

}  // namespace
}  // namespace q73::record
