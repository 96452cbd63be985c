// What is looked at before a burn starts, the same way for the window and for q73fit: whatever
// says the bytes are probably not what should go into this device is a doubt. The window asks
// (No the default) and a confirmed burn writes the doubts in the record's 备注; q73fit starts
// nothing and says them, unless told --yes.
//
// Doubts: the blank template; not Intel HEX, or none of the six memories in it; an import whose
// sections kept the template's values or whose values are not bytes; a device burnt before
// with other bytes.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "conversion/import_facts.h"
#include "programming/device_serial.h"
#include "programming/recorded_burn.h"
#include "record/record_format.h"

namespace q73::programming {

struct BurnCheckRequest {
  std::string hexPath;
  std::string templatePath;
  // The import this program made, when it knows one; otherwise the kept facts of an import of
  // these bytes are looked for.
  std::optional<conversion::ImportFacts> knownImport;
  std::optional<DeviceSerial> device;
  std::string recordFolder;  // Where every station's record lies; empty: none.
  // The lot the station works on (lot_checks.h); empty: none. When the record folder the
  // settings name cannot be used (why, here), no lot can be read and nothing is burnt.
  std::string lot;
  std::string recordFolderProblem;
};

struct BurnCheck {
  std::string error;   // The file cannot be read: nothing to burn. For the user.
  std::string sha256;  // Of the bytes checked; the burn burns these or nothing.
  std::vector<std::string> doubts;
  std::string note;  // For 备注 without a question: "再次烧录相同参数".
  std::optional<conversion::ImportFacts> import;  // The import that wrote these bytes.
  // The device's last attempt on this station succeeded, with these bytes: the window asks
  // whether its label was scanned again by mistake; q73fit, told the serial number, does not.
  struct EarlierSuccess {
    std::string serial;
    std::string when;      // "08:04" today, else "2026-12-15 08:04", local time.
    std::string computer;  // Empty: this station.
  };
  std::optional<EarlierSuccess> succeededBefore;
  // The station works on a lot: why this burn may not go ahead (nothing is asked then), and the
  // lot a label without one is recorded with.
  std::string lotRefusal;
  std::string lotForRecord;
};

BurnCheck CheckBeforeBurn(const BurnCheckRequest& request);

// The burn of what was checked: those bytes and no others, named with the import that wrote them
// and with the device (a label without a lot with the station's), its 备注 the doubts (a burn goes
// ahead of doubts only when the user confirmed them), else the check's own. The caller adds where
// the tool is looked for.
BurnRequest BurnOfChecked(const std::string& hexPath, const BurnCheck& check,
                          const std::optional<DeviceSerial>& device);

// A device recorded with the station's lot says so in 备注, whatever else it says.
void AddLotNote(BurnRequest& request, const BurnCheck& check);

// The question: the doubts, then "仍要烧录吗?".
std::string BurnQuestion(const BurnCheck& check);
// What a burn confirmed so writes in 备注.
std::string ConfirmedNote(const BurnCheck& check);

}  // namespace q73::programming
