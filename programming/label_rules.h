// What Q73_Fit.ini says of the product's labels, held against every serial number taken (the
// window's field, q73fit burn --serial, q73fit serial): the maker's serial numbers as a
// regular expression (serial_pattern, which the whole serial number must match), the AIs that
// every UDI barcode of the product carries (udi_ais), so that a scan whose separator GS was
// dropped, or the tail of a scan, is refused rather than recorded, and the GTINs of the
// products this station burns (gtin).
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
  // Every text must be a label that carries these AIs; a serial number alone is refused.
  std::vector<std::string> udiAis;
  std::vector<std::string> gtins;  // A label of another GTIN is refused; empty: any.
};

LabelRules LabelRulesOf(const Settings& settings);

// The text as ReadDeviceSerial reads it, then held against the rules: a label's GTIN against
// the station's products, its AIs against udi_ais (where udi_ais is set, a text that is no label
// is refused), and the serial number against the pattern.
SerialReading ReadDeviceSerial(std::string_view text, const LabelRules& rules);

// The rules in force, for the log at start-up: "serial=required  udi_ais=01 21 10 17 …".
std::string LabelRulesText(const Settings& settings);

}  // namespace q73::programming
