#include "programming/label_rules.h"

#include <algorithm>

#include "conversion/split_string.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

// The fields of udi_ais by name: "GTIN(01)、序列号(21)、批号(10)".
std::string FieldNames(const std::vector<std::string>& ais) {
  std::string names;
  for (const std::string& ai : ais) {
    names += (names.empty() ? "" : std::string(kFieldSeparator)) + FieldName(ai);
  }
  return names;
}

// Where a scanned label's field of variable length ran on into the field of ai (its separator
// GS lost): the field it ran into and what follows there, when its value holds ai's digits
// after at least one character and before at least one more (and the serial number before them
// is of the maker's form, when a pattern says what that is).
std::optional<std::pair<std::string, std::string>> GluedField(const DeviceSerial& device,
                                                              std::string_view ai,
                                                              const LabelRules& rules) {
  for (const std::string_view into : {std::string_view("21"), std::string_view("10")}) {
    const std::string& value = into == "21" ? device.serial : device.lot;
    for (size_t at = value.find(ai, 1); at != std::string::npos; at = value.find(ai, at + 1)) {
      if (at + ai.size() >= value.size()) {
        break;
      }
      if (into == "21" && rules.compiled &&
          !std::regex_match(value.substr(0, at), *rules.compiled)) {
        continue;
      }
      return std::pair(FieldName(into), value.substr(at));
    }
  }
  return std::nullopt;
}

}  // namespace

LabelRules LabelRulesOf(const Settings& settings) {
  LabelRules rules;
  rules.pattern = settings.serialPattern;
  rules.udiAis = settings.udiAis;
  rules.gtins = settings.gtins;
  if (rules.pattern.empty()) {
    return rules;
  }
  try {
    rules.compiled = std::make_shared<const std::regex>(rules.pattern, std::regex::ECMAScript);
  } catch (const std::regex_error& error) {
    rules.patternProblem = SerialPatternBrokenText(rules.pattern, error.what());
  }
  return rules;
}

SerialReading ReadDeviceSerial(std::string_view text, const LabelRules& rules) {
  SerialReading reading = ReadDeviceSerial(text);
  if (!reading.device) {
    return reading;
  }
  const auto refused = [&reading](std::string error) {
    return SerialReading{std::nullopt, std::move(error), reading.barcode};
  };
  if (!rules.patternProblem.empty()) {
    return refused(rules.patternProblem);
  }
  // The label's shape holds for every text: a serial number alone, or what a scan cut in two
  // left, is no label of the product.
  if (!rules.udiAis.empty() && !reading.barcode) {
    return refused(NotWholeLabelText(conversion::Trimmed(text), FieldNames(rules.udiAis)));
  }
  const DeviceSerial& device = *reading.device;
  if (!rules.gtins.empty() && !device.gtin.empty() &&
      std::find(rules.gtins.begin(), rules.gtins.end(), device.gtin) == rules.gtins.end()) {
    std::string station;
    for (const std::string& gtin : rules.gtins) {
      station += (station.empty() ? "" : std::string(kFieldSeparator)) + gtin;
    }
    return refused(OtherProductText(device.gtin, station));
  }
  // A missing AI first: it tells what went wrong, where the pattern only sees its result. Only
  // a scan (not the printed form typed by hand) can have lost a separator.
  if (reading.barcode) {
    const bool printed = conversion::Trimmed(text).starts_with("(");
    for (const std::string& ai : rules.udiAis) {
      if (HasField(device, ai)) {
        continue;
      }
      const auto glued = printed ? std::nullopt : GluedField(device, ai, rules);
      return refused(glued ? AiGluedText(FieldName(ai), glued->first, glued->second)
                           : AiMissingText(FieldName(ai)));
    }
  }
  if (rules.compiled && !std::regex_match(device.serial, *rules.compiled)) {
    return refused(SerialPatternMismatchText(device.serial, rules.pattern));
  }
  return reading;
}

std::string LabelRulesText(const Settings& settings) {
  std::string text(kLabelRulesLine);
  text += "serial=";
  text += settings.serial == SerialRule::kRequired ? "required"
          : settings.serial == SerialRule::kOff    ? "off"
                                                   : "optional";
  const auto add = [&text](std::string_view name, const std::string& value) {
    text.append("  ").append(name).append("=").append(value.empty() ? kNoValue : value);
  };
  std::string list;
  for (const std::string& ai : settings.udiAis) {
    list += (list.empty() ? "" : " ") + ai;
  }
  add(kUdiAisSetting, list);
  add(kSerialPatternSetting, settings.serialPattern);
  list.clear();
  for (const std::string& gtin : settings.gtins) {
    list += (list.empty() ? "" : " ") + gtin;
  }
  add(kGtinSetting, list);
  add(kStartKeySetting, StartKeyName(settings.startKey));
  add(kSoundsSetting, settings.sounds ? "on" : "off");
  return text;
}

}  // namespace q73::programming
