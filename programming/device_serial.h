// The hearing aid's serial number as a technician types it or a barcode scanner in keyboard
// mode sends it: a plain serial number, or the GS1 element string of the device's UDI barcode
// (GS1 DataMatrix, QR, GS1-128 or DataBar), raw as scanned or in its printed form
// "(01)04012345678901(21)SN123". A text that starts with (01), a GTIN with its right check
// digit and one of the fields we read is a UDI even without identifier and separators, as
// scanners in keyboard mode send it by default.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q73::programming {

struct DeviceSerial {
  std::string serial;      // (21), or the plain serial number
  std::string gtin;        // (01), empty when none
  std::string lot;         // (10), empty when none
  std::string producedOn;  // (11) YYMMDD, empty when none
  std::string expiresOn;   // (17) YYMMDD, empty when none
  bool operator==(const DeviceSerial&) const = default;
};

struct SerialReading {
  std::optional<DeviceSerial> device;  // nothing when the text cannot be read
  std::string error;                   // then: why, in Chinese, one line, for the user
  bool barcode = false;                // read as a GS1 element string (a UDI barcode)
};

// The text as typed or scanned (UTF-8). Empty text (or blanks only) is no serial: no device
// and no error, so that the caller decides whether one is required.
SerialReading ReadDeviceSerial(std::string_view text);

// Whether ai is an application identifier this program reads: 01, 10, 11, 17 or 21.
bool IsReadAi(std::string_view ai);
// Whether digits (2 to 4 of them) are an application identifier that GS1 defines, read here or
// not: "(90)" in a printed label starts a field, "(12345)" does not.
bool IsGs1Ai(std::string_view digits);
// A GTIN as written by people: 8, 12, 13 or 14 digits with a right check digit, as the 14 digits
// that (01) carries; nothing for anything else.
std::optional<std::string> Gtin14(std::string_view digits);
// Whether text can be a lot number as (10) carries it: 1 to 20 characters of GS1's set 82.
bool IsLotNumber(std::string_view text);
// A YYMMDD date of a label as people read it: 2026-12-01, or 2026-12 for day 00 (the month's
// end); the text as it is when it is no such date.
std::string DateText(std::string_view yymmdd);
// Whether the device's barcode gave the field of ai.
bool HasField(const DeviceSerial& device, std::string_view ai);
// The name of a field the errors use: "批号(10)".
std::string FieldName(std::string_view ai);

// The parts for showing beside the field: "序列号 SN123  GTIN 04012345678901  批号 LOT7", only
// the parts that are there, dates as DateText gives them; gap goes between a part's name and its
// value (a no-break space where the text may wrap, so that GTIN stays with its number).
std::string DescribeDevice(const DeviceSerial& device, std::string_view gap = " ");

}  // namespace q73::programming
