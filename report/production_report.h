// The production record of a lot or a period, as a quality department files it: the attempts
// chosen from every station's record in the record folder (with their waiting lines and the
// attempts that journals hold), the folder read and checked as verify-record checks it
// (record/folder_check.h), the figures, every device in its state by its last attempt
// (record/device_state.h) and every attempt that did not succeed.
//
//   ReportChoice choice;  choice.lot = "LOT7";
//   const ProductionReport report = MakeProductionReport(folder, choice, made);
//   if (report.Empty()) ... nothing was chosen;  if (!report.Verified()) ... the red top
//   ReportHtml(report) / ReportCsv(report) / AppendReportJson(report, json) write it.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "conversion/import_facts.h"
#include "platform/calendar.h"
#include "record/device_state.h"
#include "record/lots_file.h"
#include "record/record_format.h"
#include "record/record_snapshot.h"
#include "report/pooled_text.h"

namespace q73::report {

using record::BurnRecord;

// Which attempts: every given part must match; none given is not "everything" (the caller
// chooses today then).
struct ReportChoice {
  std::string gtin{};
  std::string lot{};
  std::string from{};  // YYYY-MM-DD, local (the station's): the first day included; empty: open.
  std::string to{};    // The last day included; empty: open.
  std::vector<std::string> stations{};  // Computer names; empty: every station.
  // How the report names the HEX and parameter files, whatever the lines hold (record_paths).
  conversion::RecordPaths paths = conversion::RecordPaths::kWhole;
  bool Takes(const BurnRecord& attempt) const;
};

// Whether text is a date as --from and --to take it: YYYY-MM-DD, a day that exists.
inline bool IsReportDate(std::string_view text) {
  return platform::IsIsoDate(text);
}

// Who made the report, with what, and when.
struct ReportMaker {
  std::string time;  // Local ISO 8601 with the UTC offset.
  std::string user;
  std::string computer;
  std::string program;  // Its name and version.
};

struct AttemptCounts {
  size_t attempts = 0;
  size_t succeeded = 0;
  size_t failed = 0;      // Neither succeeded nor unfinished.
  size_t unfinished = 0;  // 未结束: its program ended during the burn, or it is under way.
  void Add(const BurnRecord& attempt);
  void Add(const AttemptCounts& other);
};

// A line of the figures per station, user, programmer or HEX file.
struct GroupFigures {
  std::string name;    // The station, the user, the programmer's SHA-256, the HEX file's SHA-256.
  std::string detail;  // The programmer's version; the HEX file's parameter file and name.
  AttemptCounts counts;
};

struct DayFigures {
  std::string day;  // YYYY-MM-DD, or YYYY-MM when the period is long.
  AttemptCounts counts;
};

// One device (GTIN + serial number) in its state by its last attempt.
struct DeviceRow {
  std::string serial;
  std::string gtin;
  bool gtinUnknown = false;  // Burnt without a GTIN, and its serial number is several products'.
  std::string lot;           // The lots of its chosen attempts, separated by 、.
  record::DeviceState state = record::DeviceState::kNeverSucceeded;
  // Its last successful burn (when it ever succeeded).
  std::string time;
  PooledText station;
  PooledText user;
  PooledText hexPath;
  PooledText sha256;
  PooledText parameterFile;
  // Its last attempt.
  std::string lastTime;
  PooledText lastStation;
  PooledText lastOutcome;
  bool lastOutsideChoice = false;         // Its last attempt is not among those chosen.
  size_t attempts = 0;                    // Of those chosen.
  std::vector<PooledText> burntContents;  // The SHA-256s of its chosen successful burns.
  bool succeededAfterFailing = false;
  bool firstPass = false;            // Its first chosen attempt succeeded.
  bool withoutLot = false;           // An attempt of it chosen names no lot.
  bool lotWithSeveralGtins = false;  // Its lot holds more than one GTIN.
  bool burnt() const { return state == record::DeviceState::kBurnt; }
  bool otherBytes() const { return burntContents.size() > 1; }
};

// A line of the chosen lot in lots.csv (its open, raises, closes, releases).
struct LotHistoryLine {
  record::LotLine line;
  // A release: every station's record still holds the last line it noted, at its place.
  bool headsHeld = true;
};

struct ProductionReport {
  ReportChoice choice;
  ReportMaker maker;
  std::vector<record::RecordSnapshot> records;  // Every file read, in the folder's order.
  // Attempts that journals hold and the records do not (chosen or not).
  std::vector<BurnRecord> waiting;
  // What keeps the record from verifying, one line each, for the top in red.
  std::vector<std::string> problems;
  // What is told without doubting the record (amber): attempts under way, a last line being
  // written.
  std::vector<std::string> notices;
  // Each station's key: its fingerprint and from which line on its lines are signed.
  std::vector<std::string> stationKeys;

  AttemptCounts total;
  size_t devicesBurnt = 0;          // Last attempt succeeded: burnt and releasable.
  size_t devicesNeedingReburn = 0;  // Succeeded before; the last attempt did not.
  size_t devicesNeverBurnt = 0;     // Attempted, never burnt successfully.
  size_t devicesReburnt = 0;        // Burnt successfully more than once with other bytes.
  size_t devicesSucceededAfterFailing = 0;
  size_t devicesFirstPass = 0;  // Their first attempt succeeded.
  size_t devicesWithoutLot = 0;
  size_t devicesGtinUnknown = 0;
  std::vector<std::string> lotsWithSeveralGtins;  // "LOT7:GTIN、GTIN".
  size_t attemptsWithoutSerial = 0;  // Of which succeeded: successesWithoutSerial.size().
  size_t timesInDoubt = 0;           // Attempts whose start time no chart takes.
  std::vector<GroupFigures> byStation, byUser, byTool, byHexFile;
  std::vector<DayFigures> perDay;  // Per day, or per month over more than kMostDays days.
  bool perMonth = false;
  std::vector<DeviceRow> devices;  // Sorted by serial, then GTIN.
  // The texts the rows share; copies of the report share it too.
  std::shared_ptr<TextPool> texts = std::make_shared<TextPool>();
  std::vector<BurnRecord> unsuccessful;  // Every attempt that did not succeed, in time order.
  std::vector<BurnRecord> successesWithoutSerial;  // In time order.
  // The chosen lot as lots.csv has it, when a lot was chosen and is there: its target, product,
  // HEX file and state, and its lines.
  std::optional<record::LotState> lot;
  std::vector<LotHistoryLine> lotLines;
  // The last release of the lot, when it has one.
  const LotHistoryLine* LastRelease() const;

  bool Verified() const { return problems.empty(); }
  bool Empty() const { return total.attempts == 0; }
};

// The first-pass yield as people read it, rounded down so that it never shows more than was
// reached: "96.6%"; "—" when no device was attempted.
std::string FirstPassYieldText(const ProductionReport& report);

// What is to be known of a device beyond its state (burnt with other bytes, succeeded after
// failing, without a lot ...), in words; empty when nothing.
std::string DeviceMarksText(const DeviceRow& device);

// The days the chart shows one by one; a longer period is shown by month.
inline constexpr size_t kMostDays = 62;

// The report over every station's record in folder (ending with a separator).
ProductionReport MakeProductionReport(const std::string& folder, const ReportChoice& choice,
                                      const ReportMaker& maker);

// The choice in words, for the title and for the message that nothing was found:
// "批号 LOT7,2026-12-01 至 2026-12-15,工位 LINE-1、LINE-2".
std::string ChoiceText(const ReportChoice& choice);
// A file name for the report of that choice, safe on every system: 生产记录-批号LOT7-….html.
std::string ReportFileName(const ReportChoice& choice, std::string_view extension);
// name in folder, or name-2, name-3 … when a file of that name is there: an earlier report is
// never overwritten unasked.
std::string UnusedPath(const std::string& folder, const std::string& name);
// Why a report may not be written to path (a full path) with the record in recordFolder: in
// that folder or under it, or named as a record is (burns-*.csv); empty when it may.
std::string ReportPathProblem(const std::string& path, const std::string& recordFolder);
// Writes a report whole or not at all; false with the system's reason in error.
bool WriteReportFile(const std::string& path, std::string_view bytes, std::string& error);
// The pieces one after another, as one file.
bool WriteReportFile(const std::string& path, const std::vector<std::string>& pieces,
                     std::string& error);
std::string JoinedPieces(const std::vector<std::string>& pieces);

}  // namespace q73::report
