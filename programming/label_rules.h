// What Q73_Fit.ini says of the product's labels, held against every serial number taken (the
// window's field, q73fit burn --serial, q73fit serial): the maker's serial numbers as a
// regular expression (serial_pattern, which the whole serial number must match) and the AIs
// that every UDI barcode of the product carries (udi_ais), so that a scan whose separator GS
// was dropped, and whose lot ran on into the serial number, is refused rather than recorded.
//
//   const LabelRules rules = LabelRulesOf(ReadSettings(programFolder));
//   const SerialReading reading = ReadDeviceSerial(text, rules);
#pragma once

#include <memory>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "programming/device_serial.h"
#include "programming/settings.h"

namespace q73::programming {

struct LabelRules {
  std::string pattern;                         // As written; empty: none.
  std::shared_ptr<const std::regex> compiled;  // When the pattern is a regular expression.
  // When it is none: why no serial number can be taken until it is mended, for the user.
  std::string patternProblem;
  std::vector<std::string> udiAis;  // Checked in what is read as a UDI barcode.
};

LabelRules LabelRulesOf(const Settings& settings);

// The text as ReadDeviceSerial reads it, then held against the rules: a serial number typed
// by hand against the pattern, a barcode against the pattern and the AIs too.
SerialReading ReadDeviceSerial(std::string_view text, const LabelRules& rules);

}  // namespace q73::programming
