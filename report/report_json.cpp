/*
 * Writes the report front to back into one string that the caller owns; no tree is built first, so
 * the order of the calls is the order of the members. AppendReportJson opens the objects and hands
 * the rest to small helpers that append to the same string. The helpers place commas by looking at
 * what was written last, so an object's opening brace has to be in the string before its first
 * member, and its closing brace before the next member of the object around it.
 */
#include "report/report_json.h"

#include "platform/json_text.h"
#include "record/device_state.h"
#include "record/record_chain.h"
#include "record/record_json.h"

namespace q73::report {

namespace {

// "name": as a member's start, after a comma unless it is the first.
void Member(std::string_view name, std::string& json) {
  // The last character tells whether the object was just opened: after '{' no comma, after a
  // finished value one. A string value that ends in '{' can't mislead this, since its closing
  // quote comes after it. The text must not be empty here, because back() on an empty string is
  // undefined.
  if (json.back() != '{') {
    json += ',';
  }
  platform::AppendJsonString(name, json);
  json += ':';
}

void StringMember(std::string_view name, std::string_view value, std::string& json) {
  Member(name, json);
  platform::AppendJsonString(value, json);
}

// Takes an unsigned value, so signed numbers have to be cast by the caller; those that may be
// absent go through OptionalNumber.
void NumberMember(std::string_view name, size_t value, std::string& json) {
  Member(name, json);
  json += std::to_string(value);
}

// Adds four members to an object the caller has already opened and will close; it writes no braces
// of its own.
void CountMembers(const AttemptCounts& counts, std::string& json) {
  NumberMember("attempts", counts.attempts, json);
  NumberMember("succeeded", counts.succeeded, json);
  NumberMember("failed", counts.failed, json);
  NumberMember("unfinished", counts.unfinished, json);
}

// write must append exactly one JSON value to this same string and no comma; the callers' lambdas
// capture json by reference for that. An empty vector gives [], so the member is there even
// without items.
template <typename Item, typename Write>
void Array(std::string_view name, const std::vector<Item>& items, Write write, std::string& json) {
  Member(name, json);
  json += '[';
  for (const Item& item : items) {
    // Comparing addresses finds the first item without an index, and two items with equal values
    // still get their comma. It works because item is a reference into the vector; front() is
    // evaluated inside the loop and so not on an empty vector.
    if (&item != &items.front()) {
      json += ',';
    }
    write(item);
  }
  json += ']';
}

// An absent number becomes null and a stored zero becomes 0, so a reader can tell the two apart.
void OptionalNumber(std::string_view name, const std::optional<long long>& value,
                    std::string& json) {
  Member(name, json);
  json += value ? std::to_string(*value) : "null";
}

// The chosen lot as lots.csv has it; null when none was chosen or it is not there.
void LotMember(const ProductionReport& report, std::string& json) {
  // The name goes out before the test, so the object has a "lot" member in both cases and the
  // early return still leaves valid JSON.
  Member("lot", json);
  if (!report.lot) {
    json += "null";
    return;
  }
  const record::LotState& lot = *report.lot;
  json += '{';
  StringMember("lot", lot.lot, json);
  StringMember("gtin", lot.gtin, json);
  StringMember("hex_sha256", lot.hexSha256, json);
  NumberMember("target", static_cast<size_t>(lot.target), json);
  Member("open", json);
  json += lot.open ? "true" : "false";
  Array(
      "lines", report.lotLines,
      [&](const LotHistoryLine& each) {
        const record::LotLine& line = each.line;
        json += '{';
        StringMember("time", line.time, json);
        StringMember("action", record::LotActionName(line.action), json);
        OptionalNumber("target", line.target, json);
        StringMember("hex_sha256", line.hexSha256, json);
        StringMember("reason", line.reason, json);
        StringMember("computer", line.computer, json);
        StringMember("user", line.user, json);
        StringMember("operator", line.operatorId, json);
        // Other actions leave these members out altogether instead of writing them empty, so a
        // reader has to look at "action" first. heads_held is taken from the history line around
        // the lots.csv line, not from that line itself.
        if (line.action == record::LotAction::kRelease) {
          StringMember("signer", line.signer, json);
          StringMember("meaning", line.meaning, json);
          OptionalNumber("released", line.released, json);
          OptionalNumber("made", line.made, json);
          StringMember("heads", line.heads, json);
          StringMember("report_sha256", line.reportSha256, json);
          Member("heads_held", json);
          json += each.headsHeld ? "true" : "false";
        }
        json += '}';
      },
      json);
  json += '}';
}

// detail is the JSON name under which a group's detail is written: "tool_version" for tools,
// "parameter_file" for HEX files. An empty name drops that member, as for stations and users.
void Groups(std::string_view name, std::string_view detail, const std::vector<GroupFigures>& groups,
            std::string& json) {
  Array(
      name, groups,
      [&](const GroupFigures& group) {
        json += '{';
        StringMember("name", group.name, json);
        if (!detail.empty()) {
          StringMember(detail, group.detail, json);
        }
        CountMembers(group.counts, json);
        json += '}';
      },
      json);
}

}  // namespace

// Works in whole numbers, so no floating-point rounding or locale can change the digits.
std::string YieldNumber(size_t passed, size_t devices) {
  if (devices == 0) {
    return "null";
  }
  // Multiplying before dividing keeps the four decimals: 2 of 3 gives 20000 / 3 = 6666, written
  // 0.6666. Rounding down also means that 1.0000 can't appear while a device is still short of
  // passing.
  const size_t tenThousandths = passed * 10000 / devices;
  // Leading zeros are lost in to_string and put back below: 1 of 200 gives 50, padded to 0.0050.
  // The remainder has at most four digits, so 4 - digits.size() can't go below zero.
  const std::string digits = std::to_string(tenThousandths % 10000);
  return std::to_string(tenThousandths / 10000) + "." + std::string(4 - digits.size(), '0') +
         digits;
}

void AppendReportJson(const ProductionReport& report, std::string& json) {
  const ReportChoice& choice = report.choice;
  // This brace also makes the first Member call valid when the caller passes an empty string. Text
  // already in json stays in front of it.
  json += '{';
  Member("choice", json);
  json += '{';
  StringMember("gtin", choice.gtin, json);
  StringMember("lot", choice.lot, json);
  StringMember("from", choice.from, json);
  StringMember("to", choice.to, json);
  Array(
      "stations", choice.stations,
      [&](const std::string& s) { platform::AppendJsonString(s, json); }, json);
  json += '}';
  Member("made", json);
  json += '{';
  StringMember("time", report.maker.time, json);
  StringMember("user", report.maker.user, json);
  StringMember("computer", report.maker.computer, json);
  StringMember("program", report.maker.program, json);
  json += '}';
  Member("verified", json);
  json += report.Verified() ? "true" : "false";
  Array(
      "problems", report.problems,
      [&](const std::string& p) { platform::AppendJsonString(p, json); }, json);
  Array(
      "notices", report.notices, [&](const std::string& p) { platform::AppendJsonString(p, json); },
      json);
  Array(
      "station_keys", report.stationKeys,
      [&](const std::string& p) { platform::AppendJsonString(p, json); }, json);
  Array(
      "records", report.records,
      [&](const record::RecordSnapshot& file) {
        json += '{';
        StringMember("file", file.path, json);
        // A file that is not a station's is still listed, but with an empty station, whatever its
        // station field holds.
        StringMember("station", file.IsStations() ? file.station : std::string(), json);
        Member("lines", json);
        // null says there is no record file; 0 would say there is one without lines.
        json += file.recordThere ? std::to_string(file.lines) : "null";
        // Pending and set-aside lines are given as one sum: 3 and 2 come out as 5.
        NumberMember("pending_lines", file.pendingLines + file.setAsideLines, json);
        StringMember("last_chain", file.check.lastChain, json);
        Member("intact", json);
        // A record counts as intact when it is there, was read without an error and its chain
        // check passed. A missing file is therefore false, not null, and its check text below is
        // empty.
        json += file.recordThere && file.error.empty() && file.check.intact() ? "true" : "false";
        StringMember("check", file.recordThere ? record::ChainCheckText(file.check) : "", json);
        json += '}';
      },
      json);
  Member("figures", json);
  json += '{';
  NumberMember("devices_burnt", report.devicesBurnt, json);
  NumberMember("devices_needing_reburn", report.devicesNeedingReburn, json);
  NumberMember("devices_never_burnt", report.devicesNeverBurnt, json);
  NumberMember("attempts", report.total.attempts, json);
  NumberMember("succeeded", report.total.succeeded, json);
  NumberMember("failed", report.total.failed, json);
  NumberMember("unfinished", report.total.unfinished, json);
  NumberMember("devices_burnt_again_with_other_bytes", report.devicesReburnt, json);
  NumberMember("devices_succeeded_after_failing", report.devicesSucceededAfterFailing, json);
  NumberMember("devices_first_pass", report.devicesFirstPass, json);
  Member("first_pass_yield", json);
  // The divisor is the number of device rows, not of attempts; without rows the yield is null. It
  // is appended bare because it is a number, not a string.
  json += YieldNumber(report.devicesFirstPass, report.devices.size());
  NumberMember("devices_without_lot", report.devicesWithoutLot, json);
  NumberMember("devices_gtin_unknown", report.devicesGtinUnknown, json);
  NumberMember("attempts_without_serial", report.attemptsWithoutSerial, json);
  // The size of the same list that is written out in full near the end, so the count and the rows
  // agree.
  NumberMember("successes_without_serial", report.successesWithoutSerial.size(), json);
  NumberMember("attempts_time_in_doubt", report.timesInDoubt, json);
  json += '}';
  LotMember(report, json);
  Array(
      "lots_with_several_gtins", report.lotsWithSeveralGtins,
      [&](const std::string& lot) { platform::AppendJsonString(lot, json); }, json);
  Groups("by_station", "", report.byStation, json);
  Groups("by_user", "", report.byUser, json);
  Groups("by_tool", "tool_version", report.byTool, json);
  Groups("by_hex_file", "parameter_file", report.byHexFile, json);
  Member("per", json);
  // Tells how to read the next array: its name stays "per_day" and its items keep "day" even when
  // the figures are per month.
  platform::AppendJsonString(report.perMonth ? "month" : "day", json);
  Array(
      "per_day", report.perDay,
      [&](const DayFigures& day) {
        json += '{';
        StringMember("day", day.day, json);
        CountMembers(day.counts, json);
        json += '}';
      },
      json);
  Array(
      "devices", report.devices,
      [&](const DeviceRow& device) {
        json += '{';
        StringMember("serial", device.serial, json);
        StringMember("gtin", device.gtin, json);
        Member("gtin_unknown", json);
        json += device.gtinUnknown ? "true" : "false";
        StringMember("lot", device.lot, json);
        StringMember("state", record::DeviceStateName(device.state), json);
        Member("burnt", json);
        json += device.burnt() ? "true" : "false";
        // Of the last successful burn; empty when there was none.
        StringMember("last_success", device.time, json);
        StringMember("station", device.station, json);
        StringMember("user", device.user, json);
        StringMember("hex_file", device.hexPath, json);
        StringMember("sha256", device.sha256, json);
        StringMember("parameter_file", device.parameterFile, json);
        NumberMember("attempts", device.attempts, json);
        StringMember("last_attempt", device.lastTime, json);
        StringMember("last_station", device.lastStation, json);
        StringMember("last_outcome", device.lastOutcome, json);
        Member("last_outside_choice", json);
        json += device.lastOutsideChoice ? "true" : "false";
        Array(
            "burnt_contents", device.burntContents,
            [&](const PooledText& s) { platform::AppendJsonString(s, json); }, json);
        Member("succeeded_after_failing", json);
        json += device.succeededAfterFailing ? "true" : "false";
        Member("without_lot", json);
        json += device.withoutLot ? "true" : "false";
        Member("lot_with_several_gtins", json);
        json += device.lotWithSeveralGtins ? "true" : "false";
        json += '}';
      },
      json);
  // Shared by both lists below, so unsuccessful attempts and successes without a serial number
  // have the same shape.
  const auto attempt = [&](const BurnRecord& line) { record::AppendRecordJson(line, json); };
  Array("unsuccessful_attempts", report.unsuccessful, attempt, json);
  Array("successes_without_serial", report.successesWithoutSerial, attempt, json);
  json += '}';
}

}  // namespace q73::report
