/*
 * Lays a finished ProductionReport out as one CSV text made of several tables, one below the
 * other. ReportCsv takes them in a fixed order: the report's particulars, the records read, the
 * figures, the groups, the days, the devices and two lists of attempts. Each table writes its own
 * headings and then its rows through the Csv helper, which gathers everything in one string.
 * Headings and rows are matched by position alone, so a column added to one has to be added to the
 * other at the same place.
 */
#include "record/report_csv.h"

#include <initializer_list>

#include "record/record_chain.h"
#include "record/texts.h"

namespace q73::record {

namespace {

class Csv {
 public:
  // The mark has to be the very first bytes of the text, so it goes in before any line can.
  Csv() : out_(kByteOrderMark) {}
  std::string& out() { return out_; }

  // A line of text fields.
  void Line(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
      out_ += first ? "" : ",";
      out_ += CsvField(field, false);
      first = false;
    }
    out_ += "\r\n";
  }
  // A line of a name and counts.
  void Counts(std::initializer_list<std::string_view> names, const AttemptCounts& counts) {
    bool first = true;
    for (const std::string_view name : names) {
      out_ += first ? "" : ",";
      out_ += CsvField(name, false);
      first = false;
    }
    // This order is that of the count headings in the group and day tables: 5 attempts with 3
    // succeeded, 1 failed and 1 unfinished end the line with ,5,3,1,1.
    for (const size_t count :
         {counts.attempts, counts.succeeded, counts.failed, counts.unfinished}) {
      out_ += ',';
      out_ += std::to_string(count);
    }
    out_ += "\r\n";
  }
  void Attempt(const BurnRecord& attempt) {
    for (const RecordColumn& column : RecordColumns()) {
      // The first column is told by its address, so column has to stay a reference: a copy would
      // never match, and the line would start with a comma.
      out_ += &column == &RecordColumns().front() ? "" : ",";
      out_ += CsvField(column.get(attempt), column.numeric);
    }
    out_ += "\r\n";
  }
  void AttemptHeader() {
    for (const RecordColumn& column : RecordColumns()) {
      out_ += &column == &RecordColumns().front() ? "" : ",";
      out_ += column.name;
    }
    out_ += "\r\n";
  }
  void End() { out_ += "\r\n"; }

 private:
  std::string out_;
};

std::string Number(size_t value) {
  return std::to_string(value);
}

}  // namespace

std::string ReportCsv(const ProductionReport& report) {
  Csv csv;
  csv.Line({kReportTitle});
  csv.Line({kCsvItem, kCsvValue});
  csv.Line({kCsvChoice, ChoiceText(report.choice)});
  csv.Line({kReportMadeAt, report.maker.time});
  csv.Line({kReportMadeBy, report.maker.user});
  csv.Line({kReportComputer, report.maker.computer});
  csv.Line({kReportProgram, report.maker.program});
  csv.Line({kCsvVerified, report.Verified() ? kCsvPassed : kCsvFailed});
  for (const std::string& problem : report.problems) {
    csv.Line({kCsvProblem, problem});
  }
  for (const std::string& attempt : report.underWay) {
    csv.Line({kCsvUnderWay, attempt});
  }
  csv.End();

  csv.Line({kReportRecords});
  csv.Line(
      {kReportRecordFile, kReportReadUpTo, kCsvLastChain, kCsvPendingLines, kReportChainCheck});
  for (const RecordSnapshot& record : report.records) {
    // A record with only pending lines leaves its line count empty rather than 0, and says so in
    // place of a chain check. The strings made here live until the call ends, which is long enough
    // for the views Line takes.
    csv.Line({record.path, record.recordThere ? Number(record.lines) : "", record.check.lastChain,
              Number(record.pendingLines),
              record.recordThere ? ChainCheckText(record.check) : std::string(kOnlyPendingLines)});
  }
  csv.End();

  csv.Line({kReportFigures});
  csv.Line({kCsvItem, kCsvValue});
  csv.Line({kFigureDevicesBurnt, Number(report.devicesBurnt)});
  csv.Line({kFigureAttempts, Number(report.total.attempts)});
  csv.Line({kFigureFailed, Number(report.total.failed)});
  csv.Line({kFigureUnfinished, Number(report.total.unfinished)});
  csv.Line({kFigureNeverBurnt, Number(report.devicesNeverBurnt)});
  csv.Line({kFigureReburnt, Number(report.devicesReburnt)});
  csv.Line({kFigureWithoutSerial, Number(report.attemptsWithoutSerial)});
  csv.End();

  csv.Line({kCsvGroup});
  csv.Line({kCsvGroup, kGroupName, kGroupDetail, kCountAttempts, kCountSucceeded, kCountFailed,
            kCountUnfinished});
  const std::pair<std::string_view, const std::vector<GroupFigures>*> groups[] = {
      {kByStation, &report.byStation},
      {kByUser, &report.byUser},
      {kByTool, &report.byTool},
      {kByHexFile, &report.byHexFile}};
  // The four groupings share one table, so each row starts with its grouping's title; a grouping
  // without figures adds no row.
  for (const auto& [title, figures] : groups) {
    for (const GroupFigures& group : *figures) {
      csv.Counts({title, group.name, group.detail}, group.counts);
    }
  }
  csv.End();

  // The rows come from perDay either way; perMonth changes only the heading above them.
  csv.Line({report.perMonth ? kPerMonth : kPerDay});
  csv.Line({kCsvDay, kCountAttempts, kCountSucceeded, kCountFailed, kCountUnfinished});
  for (const DayFigures& day : report.perDay) {
    csv.Counts({day.day}, day.counts);
  }
  csv.End();

  csv.Line({DevicesHeading(report.devices.size())});
  csv.Line({kColumnSerial, kColumnGtin, kColumnLot, kDeviceLastSuccess, kReportStations,
            kColumnUser, kColumnHexFile, kColumnSha256, kColumnParameterFile, kDeviceAttempts,
            kDeviceLastOutcome});
  for (const DeviceRow& device : report.devices) {
    // A device without a success keeps its row: 2 failed attempts give its serial, GTIN and lot,
    // the never-succeeded text, five empty fields, 2 and the last outcome. The empty fields keep
    // the last two under their headings.
    const std::string_view empty;
    csv.Line({device.serial, device.gtin, device.lot, device.burnt ? device.time : kNeverSucceeded,
              device.burnt ? device.station : empty, device.burnt ? device.user : empty,
              device.burnt ? device.hexPath : empty, device.burnt ? device.sha256 : empty,
              device.burnt ? device.parameterFile : empty, Number(device.attempts),
              device.lastOutcome});
  }
  csv.End();

  csv.Line({UnsuccessfulHeading(report.unsuccessful.size())});
  csv.AttemptHeader();
  for (const BurnRecord& attempt : report.unsuccessful) {
    csv.Attempt(attempt);
  }
  csv.End();

  csv.Line({WithoutSerialHeading(report.successesWithoutSerial.size())});
  csv.AttemptHeader();
  for (const BurnRecord& attempt : report.successesWithoutSerial) {
    csv.Attempt(attempt);
  }
  // out() returns a reference, so without the move the whole text would be copied; csv is not used
  // after this.
  return std::move(csv.out());
}

}  // namespace q73::record
