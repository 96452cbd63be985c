// q73fit device: what a device holds as far as the record knows, from its last successful burn
// on any station whose record lies in the record folder, and what burning a file would change.
#include <optional>

#include "cli/command_paths.h"
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/hex_review.h"
#include "cli/texts.h"
#include "conversion/texts.h"
#include "platform/console.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "programming/device_serial.h"
#include "programming/settings.h"
#include "record/device_history.h"
#include "record/device_state.h"
#include "record/record_json.h"
#include "record/record_location.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

namespace {

// One device's block: what it is, its state by its last attempt, its last successful burn, and
// its six memories or what burning other would change; on stdout. False when its burnt image
// cannot be read, or its last attempt did not succeed (what it holds is not known then).
bool WriteDevice(const Arguments& arguments, const programming::DeviceSerial& device,
                 const record::DeviceHolding& holding,
                 const std::optional<conversion::HexContent>& other,
                 const conversion::HexContent& templateContent) {
  const record::BurnRecord* const last = &holding.lastBurn;
  const std::optional<conversion::HexContent>& held = holding.content;
  // Serial, GTIN and lot as the device is known: from its last burn where the text gave less.
  const std::string gtin = device.gtin.empty() ? last->gtin : device.gtin;
  const std::string lot = device.lot.empty() ? last->lot : device.lot;
  std::string out;
  if (arguments.Has("--json")) {
    out = "{\"serial\":";
    platform::AppendJsonString(device.serial, out);
    out += ",\"gtin\":";
    platform::AppendJsonString(gtin, out);
    out += ",\"lot\":";
    platform::AppendJsonString(lot, out);
    out += ",\"state\":";
    platform::AppendJsonString(record::DeviceStateName(holding.state), out);
    out += ",\"last_burn\":";
    record::AppendRecordJson(*last, out);
    out += ",\"last_attempt\":";
    record::AppendRecordJson(holding.lastAttempt, out);
    out += ",\"memories\":";
    if (held) {
      AppendMemoriesJson(*held, templateContent, out);
    } else {
      out += "null";
    }
    if (other && held) {
      out += ",\"diff\":";
      AppendDifferencesJson(*held, *other, out);
    }
    WriteOut(out + "}\n");
  } else {
    out = std::string(kDeviceSerial) + device.serial + "\n";
    if (!gtin.empty()) {
      out += std::string(kDeviceGtin) + gtin + "\n";
    }
    if (!lot.empty()) {
      out += std::string(kDeviceLot) + lot + "\n";
    }
    out +=
        std::string(kDeviceStateLabel) + std::string(record::DeviceStateText(holding.state)) + "\n";
    if (holding.state != record::DeviceState::kBurnt) {
      const record::BurnRecord& attempt = holding.lastAttempt;
      out += NeedsReburnText(attempt.startTime, attempt.computer, attempt.outcome) + "\n";
    }
    out += std::string(kDeviceLastBurn) + last->startTime + std::string(kDeviceComputer) +
           last->computer + std::string(kDeviceUser) + last->user + "\n";
    out += std::string(kDeviceHexFile) + last->hexPath + "\n";
    if (!last->parameterFile.empty()) {
      out += std::string(kDeviceParameterFile) + last->parameterFile + "\n";
    }
    out += std::string(kShowSha256) + last->sha256 + "\n";
    if (held && other) {
      const std::string changes = DifferenceLines(*held, *other);
      out += changes.empty() ? std::string(kDeviceWouldNotChange) + "\n"
                             : std::string(kDeviceWouldChange) + "\n" + changes;
    } else if (held) {
      out += MemoriesTable(*held, templateContent);
    }
    WriteOut(out);
  }
  if (!held) {
    WriteError(std::string(kDeviceNoImage) + holding.error + "\n");
    return false;
  }
  // What a device that needs a re-burn holds is not known: no success to stand on.
  return holding.state == record::DeviceState::kBurnt;
}

}  // namespace

int RunDevice(const Arguments& arguments) {
  const programming::SerialReading reading = programming::ReadDeviceSerial(arguments[0]);
  if (!reading.device) {
    WriteError("q73fit: SERIAL " +
               (reading.error.empty() ? std::string(kNoSerialGiven) : reading.error) + "\n");
    return kExitUsage;
  }
  const programming::DeviceSerial& device = *reading.device;
  const std::string folder =
      programming::LocateRecord(platform::ProgramFolder().value_or("")).folder;
  // A device is its serial number and GTIN: a serial number alone may name several.
  const std::vector<record::DeviceHolding> holdings =
      record::WhatDevicesHold(folder, device.serial, device.gtin);
  if (holdings.empty()) {
    WriteError(NeverBurntText(programming::DeviceNameText(device.serial, device.gtin)) + "\n");
    return kExitFailed;
  }
  std::optional<conversion::HexContent> other;
  if (const std::optional<std::string> diff = arguments.Value("--diff")) {
    other = LoadNamedHex(*diff, nullptr, nullptr);
    if (!other) {
      return kExitFailed;
    }
  }
  const conversion::HexContent templateContent =
      conversion::ReadHexContent(BesideThisProgram(conversion::kTemplateFileName));
  if (holdings.size() > 1 && !arguments.Has("--json")) {
    WriteOut(SeveralDevicesText(device.serial, holdings.size()) + "\n");
  }
  bool allHeld = true;
  for (size_t i = 0; i < holdings.size(); ++i) {
    if (i > 0 && !arguments.Has("--json")) {
      WriteOut("\n");
    }
    programming::DeviceSerial each = device;
    if (holdings.size() > 1) {
      each.gtin = holdings[i].lastBurn.gtin;  // Each product's own.
      each.lot.clear();
    }
    allHeld = WriteDevice(arguments, each, holdings[i], other, templateContent) && allHeld;
  }
  return allHeld ? kExitOk : kExitFailed;
}

int RunToolHash(const Arguments& arguments) {
  const std::string path = FullPath(arguments[0]);
  const std::optional<std::string> digest = platform::Sha256OfFile(path);
  if (!digest) {
    WriteError(std::string(conversion::kOpenFileFailed) + path + "\n");
    return kExitFailed;
  }
  WriteOut(*digest + "\n");
  return kExitOk;
}

}  // namespace q73::cli
