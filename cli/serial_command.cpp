// q73fit serial: what a text reads as, as the window's serial-number field would take it at
// this station (with the label rules of Q73_Fit.ini beside q73fit): for setting up a scanner,
// and for scripts.
#include "cli/commands.h"
#include "cli/exit_codes.h"
#include "cli/texts.h"
#include "platform/console.h"
#include "platform/json_text.h"
#include "platform/paths.h"
#include "programming/device_serial.h"
#include "programming/label_rules.h"
#include "programming/settings.h"
#include "programming/texts.h"
#include "record/record_json.h"

namespace q73::cli {

using platform::WriteError;
using platform::WriteOut;

// Reads one text and shows its parts, as plain lines or JSON. It reads the settings but writes no
// record.
int RunSerial(const Arguments& arguments) {
  const programming::LabelRules rules =
      programming::LabelRulesOf(programming::ReadSettings(platform::ProgramFolder().value_or("")));
  programming::SerialReading reading = programming::ReadDeviceSerial(arguments[0], rules);
  // A reading with neither a device nor an error is given an error text here, so that the branch
  // below has something to say.
  if (!reading.device && reading.error.empty()) {
    reading.error = kNoSerialGiven;
  }
  const bool json = arguments.Has("--json");
  if (!reading.device) {
    // With --json the error goes to stdout as an object, so a script parses one stream in both
    // cases; the exit code is kExitFailed either way.
    if (json) {
      std::string out = "{\"error\":";
      platform::AppendJsonString(reading.error, out);
      WriteOut(out + "}\n");
    } else {
      WriteError(reading.error + "\n");
    }
    return kExitFailed;
  }
  const programming::DeviceSerial& device = *reading.device;
  struct Part {
    std::string_view label;
    std::string_view jsonName;
    // A reference into reading, so the parts must not outlive it.
    const std::string& value;
  };
  const Part parts[] = {
      {programming::kSerialLabel, "serial", device.serial},
      {programming::kGtinLabel, "gtin", device.gtin},
      {programming::kLotLabel, "lot", device.lot},
      {programming::kProducedOnLabel, "produced_on", device.producedOn},
      {programming::kExpiresOnLabel, "expires_on", device.expiresOn},
  };
  std::string out;
  if (json) {
    // All five members are written, empty ones as "", while the plain listing further down skips
    // empty parts.
    for (const Part& part : parts) {
      // The first part opens the object and later ones start with a comma: {"serial":"A1" is
      // followed by ,"gtin":.
      out += (out.empty() ? "{\"" : ",\"") + std::string(part.jsonName) + "\":";
      platform::AppendJsonString(part.value, out);
    }
    out += std::string(",\"barcode\":") + (reading.barcode ? "true" : "false") + "}\n";
  } else {
    for (const Part& part : parts) {
      if (!part.value.empty()) {
        out += std::string(part.label) + ":" + part.value + "\n";
      }
    }
    // Tells someone setting up a scanner whether the text was taken as a barcode or as typed.
    out += std::string(reading.barcode ? kReadAsBarcode : kReadAsPlainSerial) + "\n";
  }
  WriteOut(out);
  return kExitOk;
}

}  // namespace q73::cli
