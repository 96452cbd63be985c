#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "app/report_request.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "record/device_history.h"
#include "record/record_file.h"
#include "record/record_journal.h"
#include "report/production_report.h"
#include "report/report_csv.h"
#include "report/report_html.h"
#include "tests/test_support.h"

namespace q73::report {
namespace {

using record::AppendBurnRecord;
using record::AttemptJournal;
using record::LineKind;
using record::ReadRecordLine;

BurnRecord Attempt(const std::string& time, const std::string& outcome, const std::string& serial,
                   const std::string& lot, const std::string& station,
                   const std::string& sha256 = std::string(64, 'a')) {
  BurnRecord attempt;
  attempt.startTime = time;
  attempt.outcome = outcome;
  attempt.exitCode = outcome == "成功" ? 0u : 1u;
  attempt.hexPath = "C:\\Q73\\dst_q73_parameters.hex";
  attempt.sha256 = sha256;
  attempt.parameterFile = "D:\\Sonavia\\Q72parameters.txt";
  attempt.user = station == "LINE-1" ? "alice" : "bob";
  attempt.computer = station;
  attempt.toolSha256 = std::string(64, 'c');
  attempt.toolVersion = "2.1.0.7";
  attempt.serial = serial;
  attempt.gtin = serial.empty() ? "" : "04012345678901";
  attempt.lot = lot;
  return attempt;
}

class ProductionReportTest : public ::testing::Test {
 protected:
  ProductionReportTest() { environment.Set("XDG_DATA_HOME", folder.Path("data")); }
  std::string Folder() const { return folder.Path("records") + platform::kPathSeparator; }
  std::string Record(const std::string& station) const {
    return Folder() + "burns-" + station + ".csv";
  }
  void Append(const BurnRecord& attempt) {
    ASSERT_TRUE(AppendBurnRecord(Record(attempt.computer), attempt).ok);
  }
  // Two stations' lot LOT-A over three days with a day between, and lot LOT-B.
  void KnownRecord() {
    Append(Attempt("2026-12-01T09:00:00+08:00", "成功", "SN1", "LOT-A", "LINE-1"));
    Append(Attempt("2026-12-01T09:01:00+08:00", "失败", "SN2", "LOT-A", "LINE-1"));
    Append(Attempt("2026-12-01T09:02:00+08:00", "成功", "SN2", "LOT-A", "LINE-1"));
    BurnRecord late = Attempt("2026-12-01T10:00:00+08:00", "超时", "SN3", "LOT-A", "LINE-1");
    late.exitCode.reset();
    Append(late);
    late.outcome = "成功";
    late.exitCode = 0;
    Append(late);  // The end of the same attempt: one attempt.
    Append(Attempt("2026-12-03T08:00:00+08:00", "成功", "SN1", "LOT-A", "LINE-2",
                   std::string(64, 'b')));
    Append(Attempt("2026-12-03T08:01:00+08:00", "未结束", "SN4", "LOT-A", "LINE-2"));
    Append(Attempt("2026-12-03T08:02:00+08:00", "成功", "", "", "LINE-2"));
    Append(Attempt("2026-12-03T23:30:00-05:00", "成功", "SN5", "LOT-B", "LINE-2"));
  }
  ProductionReport Report(const ReportChoice& choice) {
    return MakeProductionReport(Folder(), choice, {"2026-12-16T08:00:00+08:00", "qa", "QA-1", "t"});
  }
  // The report's row of a device, and what the record folder knows of it by the same rule (as
  // q73fit device tells it).
  static const DeviceRow* Row(const ProductionReport& report, const std::string& serial,
                              const std::string& gtin = "04012345678901") {
    for (const DeviceRow& row : report.devices) {
      if (row.serial == serial && row.gtin == gtin) {
        return &row;
      }
    }
    return nullptr;
  }
  void ExpectAgreesWithTheRecordFolder(const DeviceRow& row) {
    const std::vector<record::KnownDevice> known =
        record::KnownDevices(Folder(), row.serial, row.gtinUnknown ? "" : row.gtin);
    const auto device = std::find_if(known.begin(), known.end(), [&](const auto& each) {
      return each.gtin.gtin == row.gtin && each.gtin.unknown == row.gtinUnknown;
    });
    ASSERT_NE(device, known.end()) << row.serial;
    EXPECT_EQ(device->state(), row.state) << row.serial;
    EXPECT_EQ(device->lastAttempt.startTime, row.lastTime) << row.serial;
    EXPECT_EQ(device->lastAttempt.computer, row.lastStation) << row.serial;
    EXPECT_EQ(device->lastSuccess ? device->lastSuccess->startTime : "", row.time) << row.serial;
  }

  test::ScratchFolder folder;
  test::EnvironmentGuard environment;
};

TEST_F(ProductionReportTest, TheFiguresDevicesAndFailuresOfEveryStation) {
  KnownRecord();
  const ProductionReport report = Report({.from = "2026-12-01", .to = "2026-12-03"});
  EXPECT_TRUE(report.Verified());
  ASSERT_EQ(report.records.size(), 2u);
  EXPECT_EQ(report.records[0].lines, 6u) << "the header and five lines";
  EXPECT_EQ(report.total.attempts, 8u) << "a time-out and its end are one attempt";
  EXPECT_EQ(report.total.succeeded, 6u);
  EXPECT_EQ(report.total.failed, 1u);
  EXPECT_EQ(report.total.unfinished, 1u);
  EXPECT_EQ(report.devicesBurnt, 4u);       // SN1 SN2 SN3 SN5
  EXPECT_EQ(report.devicesNeverBurnt, 1u);  // SN4
  EXPECT_EQ(report.devicesReburnt, 1u);     // SN1, on two stations with other bytes
  EXPECT_EQ(report.attemptsWithoutSerial, 1u);
  ASSERT_EQ(report.successesWithoutSerial.size(), 1u);

  std::vector<std::string> serials;
  for (const DeviceRow& device : report.devices) {
    serials.push_back(device.serial);
  }
  EXPECT_EQ(serials, (std::vector<std::string>{"SN1", "SN2", "SN3", "SN4", "SN5"}));
  const DeviceRow& first = report.devices[0];
  EXPECT_EQ(first.station, "LINE-2") << "its last successful burn";
  EXPECT_EQ(first.sha256, std::string(64, 'b'));
  EXPECT_EQ(first.burntContents.size(), 2u);
  EXPECT_EQ(report.devices[1].attempts, 2u);
  EXPECT_EQ(report.devices[1].lastOutcome, "成功");
  EXPECT_FALSE(report.devices[3].burnt());
  EXPECT_EQ(report.devices[3].lastOutcome, "未结束");

  ASSERT_EQ(report.unsuccessful.size(), 2u);
  EXPECT_EQ(report.unsuccessful[0].serial, "SN2");
  EXPECT_EQ(report.unsuccessful[1].serial, "SN4");

  // Every day of the period drawn, the empty one too; the local date of the line west of UTC.
  ASSERT_EQ(report.perDay.size(), 3u);
  EXPECT_EQ(report.perDay[1].day, "2026-12-02");
  EXPECT_EQ(report.perDay[1].counts.attempts, 0u);
  EXPECT_EQ(report.perDay[2].counts.attempts, 4u);
  ASSERT_EQ(report.byStation.size(), 2u);
  EXPECT_EQ(report.byStation[0].counts.attempts, 4u);
}

// A device's state is its last attempt: one that succeeded and then failed, or did not end,
// needs a re-burn and is not counted as burnt; the marks say what a quality manager asks. The
// report's rows agree with what the record folder says of each device by the same rule.
TEST_F(ProductionReportTest, ADeviceIsInTheStateOfItsLastAttempt) {
  auto with = [](BurnRecord attempt, const std::string& gtin, const std::string& sha = "") {
    attempt.gtin = gtin;
    if (!sha.empty()) {
      attempt.sha256 = sha;
    }
    return attempt;
  };
  const std::string other = "09506000134352";
  // SN1: burnt, then burnt again with other bytes and failed: its content is not known.
  Append(Attempt("2026-12-01T09:00:00+08:00", "成功", "SN1", "LOT-A", "LINE-1"));
  Append(
      Attempt("2026-12-01T09:05:00+08:00", "成功", "SN1", "LOT-A", "LINE-2", std::string(64, 'b')));
  Append(Attempt("2026-12-01T09:10:00+08:00", "失败", "SN1", "LOT-A", "LINE-1"));
  // SN2: failed, then burnt: burnt, marked as having failed first.
  Append(Attempt("2026-12-01T09:00:01+08:00", "失败", "SN2", "LOT-A", "LINE-1"));
  Append(Attempt("2026-12-01T09:01:00+08:00", "成功", "SN2", "LOT-A", "LINE-1"));
  // SN3: burnt, then its program ended during a re-burn.
  Append(Attempt("2026-12-01T09:02:00+08:00", "成功", "SN3", "LOT-A", "LINE-1"));
  Append(Attempt("2026-12-01T09:03:00+08:00", "未结束", "SN3", "LOT-A", "LINE-1"));
  // SN4: the same second on two stations: the station whose name sorts later is the later.
  Append(Attempt("2026-12-01T09:04:00+08:00", "失败", "SN4", "LOT-A", "LINE-2"));
  Append(Attempt("2026-12-01T09:04:00+08:00", "成功", "SN4", "LOT-A", "LINE-1"));
  // SN5: scanned with its GTIN on one station, typed without on another: one device.
  Append(Attempt("2026-12-01T09:06:00+08:00", "成功", "SN5", "LOT-A", "LINE-1"));
  Append(with(Attempt("2026-12-01T09:07:00+08:00", "失败", "SN5", "", "LINE-2"), ""));
  // SN6: burnt under two GTINs of lot LOT-B, and once without a GTIN: that one's product is
  // not known.
  Append(Attempt("2026-12-01T09:08:00+08:00", "成功", "SN6", "LOT-B", "LINE-1"));
  Append(with(Attempt("2026-12-01T09:09:00+08:00", "成功", "SN6", "LOT-B", "LINE-1"), other));
  Append(with(Attempt("2026-12-01T09:11:00+08:00", "成功", "SN6", "LOT-B", "LINE-2"), ""));

  const ProductionReport report = Report({.from = "2026-12-01", .to = "2026-12-01"});
  ASSERT_TRUE(report.Verified()) << report.problems[0];
  const DeviceRow* sn1 = Row(report, "SN1");
  ASSERT_NE(sn1, nullptr);
  EXPECT_EQ(sn1->state, record::DeviceState::kNeedsReburn);
  EXPECT_EQ(sn1->station, "LINE-2") << "its last successful burn";
  EXPECT_TRUE(sn1->otherBytes());
  EXPECT_EQ(sn1->lastOutcome, "失败");
  EXPECT_EQ(Row(report, "SN2")->state, record::DeviceState::kBurnt);
  EXPECT_TRUE(Row(report, "SN2")->succeededAfterFailing);
  EXPECT_EQ(Row(report, "SN3")->state, record::DeviceState::kNeedsReburn);
  EXPECT_EQ(Row(report, "SN4")->state, record::DeviceState::kNeedsReburn)
      << "LINE-2's failure in the same second is the later";
  const DeviceRow* sn5 = Row(report, "SN5");
  ASSERT_NE(sn5, nullptr);
  EXPECT_EQ(sn5->state, record::DeviceState::kNeedsReburn) << "its line without a GTIN is its";
  EXPECT_EQ(sn5->attempts, 2u);
  EXPECT_TRUE(sn5->withoutLot);
  EXPECT_NE(Row(report, "SN6"), nullptr);
  EXPECT_NE(Row(report, "SN6", other), nullptr);
  const DeviceRow* unknown = Row(report, "SN6", "");
  ASSERT_NE(unknown, nullptr);
  EXPECT_TRUE(unknown->gtinUnknown);
  EXPECT_TRUE(Row(report, "SN6")->lotWithSeveralGtins);
  EXPECT_EQ(report.lotsWithSeveralGtins,
            std::vector<std::string>{"LOT-B:04012345678901、" + other});

  EXPECT_EQ(report.devices.size(), 8u);
  EXPECT_EQ(report.devicesBurnt, 4u);          // SN2 and SN6's three
  EXPECT_EQ(report.devicesNeedingReburn, 4u);  // SN1, SN3, SN4, SN5
  EXPECT_EQ(report.devicesNeverBurnt, 0u);
  EXPECT_EQ(report.devicesReburnt, 1u);
  EXPECT_EQ(report.devicesSucceededAfterFailing, 1u);
  EXPECT_EQ(report.devicesWithoutLot, 1u);
  EXPECT_EQ(report.devicesGtinUnknown, 1u);
  for (const DeviceRow& row : report.devices) {
    ExpectAgreesWithTheRecordFolder(row);
  }
  const std::string html = ReportHtml(report);
  EXPECT_NE(html.find("需要重新烧录"), std::string::npos);
  const std::string csv = ReportCsv(report);
  EXPECT_NE(
      csv.find("\"需要重新烧录的设备(成功过,但最后一次没有成功或没有结束,设备里的内容不确定)\",4"),
      std::string::npos);
}

// A lot's report knows its devices' attempts outside the lot too: a device of the lot re-burnt
// later without a lot, and failing, needs a re-burn, as q73fit device says.
TEST_F(ProductionReportTest, ADevicesLastAttemptOutsideTheChoiceDecidesItsState) {
  Append(Attempt("2026-12-01T09:00:00+08:00", "成功", "SN1", "LOT-A", "LINE-1"));
  Append(Attempt("2026-12-01T09:01:00+08:00", "成功", "SN2", "LOT-A", "LINE-1"));
  // Many devices of other lots between, so that the lines outside are read again in blocks.
  std::vector<std::string> between;
  for (int i = 0; i < 9000; ++i) {
    between.push_back(record::RecordLineBody(Attempt("2026-12-02T09:00:00+08:00", "成功",
                                                     std::string("X").append(std::to_string(i)),
                                                     "LOT-Z", "LINE-2")));
  }
  ASSERT_TRUE(record::RecordWriter::Open(Record("LINE-2")).Append(between));
  Append(Attempt("2026-12-05T09:00:00+08:00", "失败", "SN1", "", "LINE-2"));
  const ProductionReport report = Report({.lot = "LOT-A"});
  ASSERT_EQ(report.devices.size(), 2u);
  const DeviceRow& sn1 = report.devices[0];
  EXPECT_EQ(sn1.state, record::DeviceState::kNeedsReburn);
  EXPECT_TRUE(sn1.lastOutsideChoice);
  EXPECT_EQ(sn1.lastStation, "LINE-2");
  EXPECT_EQ(sn1.attempts, 1u) << "the lot's own";
  EXPECT_EQ(report.devices[1].state, record::DeviceState::kBurnt);
  EXPECT_EQ(report.total.attempts, 2u);
  ExpectAgreesWithTheRecordFolder(sn1);
  ExpectAgreesWithTheRecordFolder(report.devices[1]);
}

// Attempts in one second on one station, with the same HEX file, while a journal waits for
// another of that second: each is its own attempt, by its identity, and none is dropped.
TEST_F(ProductionReportTest, AttemptsOfOneSecondAreEachCountedWhileAJournalWaits) {
  for (int i = 0; i < 5; ++i) {
    BurnRecord attempt = Attempt("2026-12-01T09:00:00+08:00", "成功",
                                 std::string("SN").append(std::to_string(i)), "LOT-A", "LINE-1");
    attempt.attemptId = std::string("LINE-1-20261201090000")
                            .append(std::to_string(100 + i))
                            .append("-7-")
                            .append(std::to_string(i + 1));
    Append(attempt);
  }
  BurnRecord waiting = Attempt("2026-12-01T09:00:00+08:00", "未结束", "SN9", "LOT-A", "LINE-1");
  waiting.attemptId = "LINE-1-20261201090000900-8-1";
  AttemptJournal journal = AttemptJournal::Begin(Record("LINE-1"), waiting);
  ASSERT_TRUE(journal.ok());
  ASSERT_EQ(platform::FileNameOf(journal.path()), waiting.attemptId + ".csv");
  const ProductionReport report = Report({.lot = "LOT-A"});
  EXPECT_EQ(report.total.attempts, 6u);
  EXPECT_EQ(report.total.succeeded, 5u);
  EXPECT_EQ(report.notices.size(), 1u) << "the attempt under way";
}

TEST_F(ProductionReportTest, TheChoiceTakesLotGtinLocalDatesAndStations) {
  KnownRecord();
  struct Case {
    ReportChoice choice;
    size_t attempts;
  };
  const Case cases[] = {
      {{.lot = "LOT-A"}, 6},
      {{.lot = "LOT-B"}, 1},
      {{.lot = "LOT-"}, 0},  // A lot is the whole field, not a part of it.
      {{.gtin = "04012345678901", .lot = "LOT-A"}, 6},
      {{.gtin = "04012345678902"}, 0},
      {{.from = "2026-12-02", .to = "2026-12-02"}, 0},
      {{.from = "2026-12-03", .to = "2026-12-03"}, 4},  // 23:30 at -05:00 is still the 3rd there
      {{.from = "2026-12-01", .to = "2026-12-01"}, 4},
      {{.lot = "LOT-A", .stations = {"LINE-2"}}, 2},
      {{.from = "2026-12-01", .stations = {"LINE-1", "LINE-2"}}, 8},
      {{.to = "2026-12-01"}, 4},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(Report(test.choice).total.attempts, test.attempts) << ChoiceText(test.choice);
  }
}

TEST_F(ProductionReportTest, ARecordThatDoesNotVerifyIsSaidWithItsLine) {
  KnownRecord();
  std::string bytes = test::ReadBytes(Record("LINE-1"));
  bytes.replace(bytes.find("SN2"), 3, "SN7");  // One field of the second line changed.
  test::WriteBytes(Record("LINE-1"), bytes);
  ProductionReport report = Report({.lot = "LOT-A"});
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(
      report.problems[0],
      Record("LINE-1") + ":第 3 行不对:它与前面的行接不上,这一行或它前面的行被改动、插入或删除过");
  EXPECT_NE(ReportHtml(report).find("烧录记录没有通过检查"), std::string::npos);

  // A journal left behind: an attempt the record does not hold yet.
  test::WriteBytes(Record("LINE-1"), "");
  std::filesystem::remove(test::FsPath(Record("LINE-1")));
  BurnRecord waiting = Attempt("2026-12-03T09:00:00+08:00", "成功", "SN9", "LOT-A", "LINE-3");
  // LINE-3's journal, signed with the key LINE-3 published (here this computer's).
  waiting.attemptId = "LINE-3-20261203090000000-1-1";
  record::PublishOwnKey(Folder(), "LINE-3", record::LoadOwnKey(true).value());
  {
    AttemptJournal journal = AttemptJournal::Begin(Record("LINE-3"), waiting);
    ASSERT_TRUE(journal.ok());
    // While its program runs, the attempt is under way: told, counted, and no doubt.
    report = Report({.lot = "LOT-A"});
    EXPECT_TRUE(report.Verified()) << report.problems[0];
    ASSERT_EQ(report.notices.size(), 1u);
    EXPECT_NE(report.notices[0].find("烧录正在进行"), std::string::npos) << report.notices[0];
    EXPECT_NE(ReportHtml(report).find("class=\"underway\""), std::string::npos);
  }
  report = Report({.lot = "LOT-A"});
  EXPECT_TRUE(report.notices.empty());
  ASSERT_EQ(report.problems.size(), 1u);
  EXPECT_EQ(report.problems[0].rfind("有一次烧录还在日志里,没有进烧录记录:工位 LINE-3,", 0), 0u)
      << report.problems[0];
  EXPECT_EQ(report.unsuccessful.back().serial, "SN9") << "it counts, as 未结束";
  EXPECT_EQ(report.unsuccessful.back().outcome, "未结束");
}

TEST_F(ProductionReportTest, ALineBeingWrittenIsLeftOutAndTheLineReadToIsSaid) {
  KnownRecord();
  const std::string whole = test::ReadBytes(Record("LINE-2"));
  test::WriteBytes(Record("LINE-2"), whole + "2026-12-03T09:00:00+08:00,4000,成功,0,C:\\x.hex");
  const ProductionReport report = Report({.from = "2026-12-03", .to = "2026-12-03"});
  EXPECT_TRUE(report.Verified());
  EXPECT_EQ(report.records[1].lines, 5u);
  EXPECT_EQ(report.total.attempts, 4u);
}

TEST_F(ProductionReportTest, TheHtmlShowsTheRecordsTextsAsTextAndFetchesNothing) {
  BurnRecord odd = Attempt("2026-12-01T09:00:00+08:00", "失败", "<b>SN1</b>", "LOT-A", "LINE-1");
  odd.lastOutputLine = "<script>alert(1)</script> & \"x\" 'y'";
  odd.note =
      "bad \xFF byte, \xE2\x80\xAE"
      "reversed, \x01 control";
  odd.user = "<img src=x onerror=alert(1)>";
  Append(odd);
  const std::string html = ReportHtml(Report({.lot = "LOT-A"}));
  for (const char* markup : {"<script", "<img", "<b>SN1", "href=", "url(", "@import"}) {
    EXPECT_EQ(html.find(markup), std::string::npos) << markup;
  }
  EXPECT_NE(html.find("&lt;script&gt;alert(1)&lt;/script&gt; &amp; &quot;x&quot; &#39;y&#39;"),
            std::string::npos);
  EXPECT_NE(html.find("bad \xEF\xBF\xBD byte, \xEF\xBF\xBDreversed, \xEF\xBF\xBD control"),
            std::string::npos);
  EXPECT_NE(html.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
  EXPECT_NE(html.find("thead { display: table-header-group; }"), std::string::npos);
}

TEST_F(ProductionReportTest, ALargeReportIsWrittenInPiecesAndReadsAsOneFile) {
  // Enough devices for several pieces of the HTML, each with a row of its own.
  for (int n = 0; n < 3000; ++n) {
    Append(Attempt("2026-12-01T09:00:00+08:00", n % 100 == 0 ? "失败" : "成功",
                   "SN" + std::to_string(100000 + n), "LOT-A", "LINE-1"));
  }
  const ProductionReport report = Report({.lot = "LOT-A"});
  ASSERT_EQ(report.devices.size(), 3000u);
  const std::vector<std::string> pieces = ReportHtmlPieces(report);
  ASSERT_GT(pieces.size(), 1u);
  const std::string whole = ReportHtml(report);
  EXPECT_EQ(JoinedPieces(pieces), whole);
  for (size_t i = 0; i + 1 < pieces.size(); ++i) {
    EXPECT_TRUE(pieces[i].ends_with("</tr>")) << "piece " << i << " ends inside a row";
  }
  std::string error;
  ASSERT_TRUE(WriteReportFile(folder.Path("report.html"), pieces, error)) << error;
  EXPECT_EQ(test::ReadBytes(folder.Path("report.html")), whole);
  EXPECT_EQ(platform::Sha256OfBytes(pieces), platform::Sha256OfBytes(whole));
  EXPECT_NE(whole.find("SN100000"), std::string::npos);
  EXPECT_NE(whole.find("SN102999"), std::string::npos);
}

TEST_F(ProductionReportTest, TheCsvIsWrittenAsTheRecordIs) {
  BurnRecord formula = Attempt("2026-12-01T09:00:00+08:00", "失败", "SN1", "LOT-A", "LINE-1");
  formula.note = "=cmd|' /C calc'!A0";
  formula.lastOutputLine = "a, \"quoted\" line";
  Append(formula);
  const ProductionReport report = Report({.lot = "LOT-A"});
  const std::string csv = ReportCsv(report);
  ASSERT_TRUE(csv.starts_with(record::kByteOrderMark));
  // The attempt's line reads back as the record reads its own: the same fields, the chain too.
  const size_t at = csv.find("\r\n2026-12-01T09:00:00+08:00,") + 2;
  ASSERT_NE(at, std::string::npos + 2);
  const std::string line = csv.substr(at, csv.find("\r\n", at) - at);
  EXPECT_NE(line.find(",'=cmd|"), std::string::npos) << line;
  BurnRecord read;
  ASSERT_EQ(ReadRecordLine(line, read), LineKind::kRecord);
  EXPECT_EQ(read, report.unsuccessful[0]);
}

TEST(ReportChoice, DatesAndFileNames) {
  for (const char* date : {"2026-12-15", "2024-02-29", "2000-02-29"}) {
    EXPECT_TRUE(IsReportDate(date)) << date;
  }
  for (const char* date : {"2026-13-01", "2026-02-29", "1900-02-29", "2026-04-31", "2026-1-01",
                           "2026/12/15", "2026-12-15T", "", "today", "２０２６-12-15"}) {
    EXPECT_FALSE(IsReportDate(date)) << date;
  }
  EXPECT_EQ(ReportFileName({.lot = "../../x\\y:z\xE2\x80\xAE.exe"}, ".html"),
            "生产记录-批号______x_y_z____exe.html");
  EXPECT_EQ(
      ReportFileName({.from = "2026-12-01", .to = "2026-12-15", .stations = {"LINE-1"}}, ".html"),
      "生产记录-2026-12-01至2026-12-15-LINE-1.html");
  EXPECT_EQ(ChoiceText({.gtin = "0401", .lot = "L7", .from = "2026-12-15", .to = "2026-12-15"}),
            "GTIN 0401,批号 L7,2026-12-15,所有工位");
}

}  // namespace
}  // namespace q73::report

namespace q73::app {
namespace {

TEST(ReportRequest, TheDialogOpensWithTheLastLotAndTodayAndRefusesAPeriodBackwards) {
  EXPECT_EQ(InitialReportRequest("LOT7", "2026-12-16"),
            (ReportRequest{"LOT7", "2026-12-16", "2026-12-16", true}));
  EXPECT_EQ(ReportRequestProblem({"", "2026-12-16", "2026-12-16", true}), "");
  EXPECT_EQ(ReportRequestProblem({"", "2026-12-17", "2026-12-16", true}),
            "开始的日期在结束的日期之后,请重新选择。");
  EXPECT_EQ(ReportRequestProblem({"", "", "2026-12-16", true}), "日期读不出,请重新选择。");
  const report::ReportChoice choice = ChoiceOf({" LOT7 ", "2026-12-01", "2026-12-16", false}, "ME");
  EXPECT_EQ(choice.lot, "LOT7");
  EXPECT_EQ(choice.stations, std::vector<std::string>{"ME"});
  EXPECT_TRUE(ChoiceOf({"", "2026-12-01", "2026-12-16", true}, "ME").stations.empty());
}

}  // namespace
}  // namespace q73::app
