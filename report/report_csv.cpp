/*
 * Turns a finished ProductionReport into one CSV text and leaves the report as it was. ReportCsv
 * drives a single Csv writer from top to bottom, and since each call only appends to the writer's
 * one buffer, the order of the calls is the order of the file. A block starts with its title line
 * and column names and is closed by End, whose blank line parts it from the next. Text fields pass
 * through record::CsvField, while attempts are handed to the record's own line functions. At the
 * end the buffer is moved out, so the writer is spent.
 */
#include "report/report_csv.h"

#include <initializer_list>

#include "record/record_chain.h"
#include "record/texts.h"
#include "report/texts.h"

namespace q73::report {

namespace {

using record::CsvField;

// Line, Counts and AttemptHeader end their lines with CR LF themselves. Attempt adds nothing after
// the text of ChainedLine.
class Csv {
 public:
  // The mark goes in before the first field and just once per writer; joining the texts of two
  // writers would leave a second one in the middle.
  Csv() : out_(record::kByteOrderMark) {}
  std::string& out() { return out_; }

  // A line of text fields.
  void Line(std::initializer_list<std::string_view> fields) {
    bool first = true;
    for (const std::string_view field : fields) {
      // The comma goes before each field but the first, so no line ends in a stray one. An empty
      // field still gets its comma, which keeps later fields in their columns.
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
    // These four must stay in the order of the count columns in the headers ReportCsv writes. Five
    // attempts of which three succeeded, one failed and one is unfinished end the line with
    // ",5,3,1,1".
    for (const size_t count :
         {counts.attempts, counts.succeeded, counts.failed, counts.unfinished}) {
      out_ += ',';
      out_ += std::to_string(count);
    }
    out_ += "\r\n";
  }
  // An attempt as the record writes its line.
  void Attempt(const BurnRecord& attempt) {
    // The body is built anew from the attempt's fields; the chain value is the one the attempt
    // carries.
    out_ += record::ChainedLine(record::RecordLineBody(attempt), attempt.chain);
  }
  void AttemptHeader() { out_ += record::ColumnNamesLine() + "\r\n"; }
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
  for (const std::string& notice : report.notices) {
    csv.Line({kCsvNotice, notice});
  }
  for (const std::string& key : report.stationKeys) {
    csv.Line({kCsvStationKey, key});
  }
  csv.End();

  csv.Line({kReportRecords});
  csv.Line({kReportRecordFile, kCsvStation, kCsvLines, kCsvLastChain, kCsvPendingLines,
            kReportChainCheck});
  for (const record::RecordSnapshot& file : report.records) {
    // The strings made for these fields live until Line returns, and Line has copied them by then.
    // A file with only pending lines gets an empty line count, not 0. Two pending lines and one
    // set aside show as 3.
    csv.Line(
        {file.path, file.IsStations() ? std::string_view(file.station) : kNone,
         file.recordThere ? Number(file.lines) : "", file.check.lastChain,
         Number(file.pendingLines + file.setAsideLines),
         file.recordThere ? record::ChainCheckText(file.check) : std::string(kOnlyPendingLines)});
  }
  csv.End();

  csv.Line({kReportFigures});
  csv.Line({kCsvItem, kCsvValue});
  // The HTML page shows these figures too, in Figures, so a new one belongs in both. The
  // first-pass yield stands apart below because it is text, not a count.
  const std::pair<std::string_view, size_t> figures[] = {
      {kFigureDevicesBurnt, report.devicesBurnt},
      {kFigureNeedsReburn, report.devicesNeedingReburn},
      {kFigureNeverBurnt, report.devicesNeverBurnt},
      {kFigureAttempts, report.total.attempts},
      {kFigureSucceeded, report.total.succeeded},
      {kFigureFailed, report.total.failed},
      {kFigureUnfinished, report.total.unfinished},
      {kFigureReburnt, report.devicesReburnt},
      {kFigureSucceededAfterFailing, report.devicesSucceededAfterFailing},
      {kFigureFirstPass, report.devicesFirstPass},
      {kFigureWithoutLot, report.devicesWithoutLot},
      {kFigureGtinUnknown, report.devicesGtinUnknown},
      {kFigureWithoutSerial, report.attemptsWithoutSerial},
      {kFigureWithoutSerialSucceeded, report.successesWithoutSerial.size()},
      {kFigureTimesInDoubt, report.timesInDoubt},
  };
  for (const auto& [name, value] : figures) {
    csv.Line({name, Number(value)});
  }
  csv.Line({kFigureFirstPassYield, FirstPassYieldText(report)});
  for (const std::string& lot : report.lotsWithSeveralGtins) {
    csv.Line({kFigureLotsWithSeveralGtins, lot});
  }
  csv.End();

  csv.Line({kCsvGroup});
  csv.Line({kCsvGroup, kGroupName, kGroupDetail, kCountAttempts, kCountSucceeded, kCountFailed,
            kCountUnfinished});
  // Pointers spare copying the four lists. The title is repeated in each row, so the four
  // groupings can share one header.
  const std::pair<std::string_view, const std::vector<GroupFigures>*> groups[] = {
      {kByStation, &report.byStation},
      {kByUser, &report.byUser},
      {kByTool, &report.byTool},
      {kByHexFile, &report.byHexFile}};
  for (const auto& [title, figures] : groups) {
    for (const GroupFigures& group : *figures) {
      csv.Counts({title, group.name, group.detail}, group.counts);
    }
  }
  csv.End();

  csv.Line({report.perMonth ? kPerMonth : kPerDay});
  csv.Line({kCsvDay, kCountAttempts, kCountSucceeded, kCountFailed, kCountUnfinished});
  for (const DayFigures& day : report.perDay) {
    csv.Counts({day.day}, day.counts);
  }
  csv.End();

  csv.Line({DevicesHeading(report.devices.size())});
  csv.Line({kColumnSerial, kColumnGtin, kColumnLot, kDeviceState, kDeviceLastSuccess,
            kReportStations, kColumnUser, kColumnHexFile, kColumnSha256, kColumnParameterFile,
            kDeviceAttempts, kDeviceLastAttempt, kReportStations, kDeviceLastOutcome,
            kDeviceMarks});
  for (const DeviceRow& device : report.devices) {
    // The fields must follow the header above, where the station heading comes twice: first for
    // the last success, then for the last attempt. Paths and SHA-256s are given whole here.
    csv.Line({device.serial, device.gtinUnknown ? kGtinUnknown : std::string_view(device.gtin),
              device.lot, record::DeviceStateText(device.state), device.time, device.station,
              device.user, device.hexPath, device.sha256, device.parameterFile,
              Number(device.attempts), device.lastTime, device.lastStation, device.lastOutcome,
              DeviceMarksText(device)});
  }
  csv.End();

  // This block and the next keep their title and header even without rows.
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
  // out() returns a reference, so without the move the whole text would be copied.
  return std::move(csv.out());
}

}  // namespace q73::report
