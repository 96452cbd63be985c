/*
 * Turns a finished production report into one JSON object, appended to a string piece by piece.
 * AppendReportJson walks the report in a fixed order, and small helpers add the members, arrays
 * and groups. They share no state but the string itself, whose last character tells whether a
 * comma is due. Text values go through AppendJsonString for escaping, and whole burn records
 * through AppendRecordJson.
 */
#include "cli/report_json.h"

#include "cli/json.h"
#include "record/record_chain.h"

namespace q73::cli {

namespace {

// "name": as a member's start, after a comma unless it is the first.
void Member(std::string_view name, std::string& json) {
  // The last character stands in for a first-member flag: after {"gtin":"" the next member gets a
  // comma, after a bare '{' it does not. An object must therefore have been opened before the
  // call, and a value must follow each name.
  if (json.back() != '{') {
    json += ',';
  }
  AppendJsonString(name, json);
  json += ':';
}

void StringMember(std::string_view name, std::string_view value, std::string& json) {
  Member(name, json);
  AppendJsonString(value, json);
}

void NumberMember(std::string_view name, size_t value, std::string& json) {
  Member(name, json);
  json += std::to_string(value);
}

// Adds its four members to the object that is open at the moment, without braces of its own, so a
// group or a day can put its name in front.
void CountMembers(const record::AttemptCounts& counts, std::string& json) {
  NumberMember("attempts", counts.attempts, json);
  NumberMember("succeeded", counts.succeeded, json);
  NumberMember("failed", counts.failed, json);
  NumberMember("unfinished", counts.unfinished, json);
}

// write must append exactly one JSON value to the same string, without a comma; the separators are
// put in here. No items give [].
template <typename Item, typename Write>
void Array(std::string_view name, const std::vector<Item>& items, Write write, std::string& json) {
  Member(name, json);
  json += '[';
  for (const Item& item : items) {
    // Compares addresses and not values, so an item equal to the first still gets its comma. This
    // works because the loop takes the items by reference.
    if (&item != &items.front()) {
      json += ',';
    }
    write(item);
  }
  json += ']';
}

// detail is the member name for the group's second text, such as "tool_version" for tools. When it
// is empty, as for stations and users, the member is left out altogether.
void Groups(std::string_view name, std::string_view detail,
            const std::vector<record::GroupFigures>& groups, std::string& json) {
  Array(
      name, groups,
      [&](const record::GroupFigures& group) {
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

// Appends the object without a line break, which RunReport adds. The choice is written out even
// where it is empty, so a reader can tell an unrestricted lot ("") from a missing member.
void AppendReportJson(const record::ProductionReport& report, std::string& json) {
  const record::ReportChoice& choice = report.choice;
  json += '{';
  Member("choice", json);
  json += '{';
  StringMember("gtin", choice.gtin, json);
  StringMember("lot", choice.lot, json);
  StringMember("from", choice.from, json);
  StringMember("to", choice.to, json);
  Array(
      "stations", choice.stations, [&](const std::string& s) { AppendJsonString(s, json); }, json);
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
      "problems", report.problems, [&](const std::string& p) { AppendJsonString(p, json); }, json);
  Array(
      "under_way", report.underWay, [&](const std::string& p) { AppendJsonString(p, json); }, json);
  Array(
      "records", report.records,
      [&](const record::RecordSnapshot& record) {
        json += '{';
        StringMember("file", record.path, json);
        Member("lines", json);
        // null keeps a record file that is not there apart from one that is there with 0 lines.
        // Such a record can still have pending lines, counted in the next member.
        json += record.recordThere ? std::to_string(record.lines) : "null";
        NumberMember("pending_lines", record.pendingLines, json);
        StringMember("last_chain", record.check.lastChain, json);
        Member("intact", json);
        // Takes all three: the file is there, it was read without an error and its chain holds. A
        // missing file is thus reported as not intact, with an empty "check" text.
        json +=
            record.recordThere && record.error.empty() && record.check.intact() ? "true" : "false";
        StringMember("check", record.recordThere ? record::ChainCheckText(record.check) : "", json);
        json += '}';
      },
      json);
  Member("figures", json);
  json += '{';
  NumberMember("devices_burnt", report.devicesBurnt, json);
  NumberMember("attempts", report.total.attempts, json);
  NumberMember("succeeded", report.total.succeeded, json);
  NumberMember("failed", report.total.failed, json);
  NumberMember("unfinished", report.total.unfinished, json);
  NumberMember("devices_never_burnt", report.devicesNeverBurnt, json);
  NumberMember("devices_burnt_again_with_other_bytes", report.devicesReburnt, json);
  NumberMember("attempts_without_serial", report.attemptsWithoutSerial, json);
  // Inside "figures" this name holds a count; the array of the same name at the top level holds
  // the records themselves.
  NumberMember("successes_without_serial", report.successesWithoutSerial.size(), json);
  json += '}';
  Groups("by_station", "", report.byStation, json);
  Groups("by_user", "", report.byUser, json);
  Groups("by_tool", "tool_version", report.byTool, json);
  Groups("by_hex_file", "parameter_file", report.byHexFile, json);
  // Says whether the entries of "per_day" stand for months or days; the array and its "day" member
  // keep their names in both cases.
  Member("per", json);
  AppendJsonString(report.perMonth ? "month" : "day", json);
  Array(
      "per_day", report.perDay,
      [&](const record::DayFigures& day) {
        json += '{';
        StringMember("day", day.day, json);
        CountMembers(day.counts, json);
        json += '}';
      },
      json);
  Array(
      "devices", report.devices,
      [&](const record::DeviceRow& device) {
        json += '{';
        StringMember("serial", device.serial, json);
        StringMember("gtin", device.gtin, json);
        StringMember("lot", device.lot, json);
        Member("burnt", json);
        json += device.burnt ? "true" : "false";
        // Of the last successful burn; empty when there was none.
        const std::string_view none;
        // The members that describe a successful burn are blanked by the same flag, so each device
        // has the same set of members. The attempts, the last outcome and the burnt contents below
        // are written whatever the flag says.
        StringMember("last_success", device.burnt ? device.time : none, json);
        StringMember("station", device.burnt ? device.station : none, json);
        StringMember("user", device.burnt ? device.user : none, json);
        StringMember("hex_file", device.burnt ? device.hexPath : none, json);
        StringMember("sha256", device.burnt ? device.sha256 : none, json);
        StringMember("parameter_file", device.burnt ? device.parameterFile : none, json);
        NumberMember("attempts", device.attempts, json);
        StringMember("last_outcome", device.lastOutcome, json);
        Array(
            "burnt_contents", device.burntContents,
            [&](const std::string& s) { AppendJsonString(s, json); }, json);
        json += '}';
      },
      json);
  // Both lists hold whole burn records, so they share one writer and their entries have the same
  // form.
  const auto attempt = [&](const record::BurnRecord& record) { AppendRecordJson(record, json); };
  Array("unsuccessful_attempts", report.unsuccessful, attempt, json);
  Array("successes_without_serial", report.successesWithoutSerial, attempt, json);
  json += '}';
}

}  // namespace q73::cli
