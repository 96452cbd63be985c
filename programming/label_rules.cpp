#include "programming/label_rules.h"

#include "programming/texts.h"

namespace q73::programming {

LabelRules LabelRulesOf(const Settings& settings) {
  LabelRules rules;
  rules.pattern = settings.serialPattern;
  rules.udiAis = settings.udiAis;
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
  // A missing AI first: it tells what went wrong, where the pattern only sees its result.
  if (reading.barcode) {
    for (const std::string& ai : rules.udiAis) {
      if (!HasField(*reading.device, ai)) {
        return refused(AiMissingText(FieldName(ai)));
      }
    }
  }
  if (rules.compiled && !std::regex_match(reading.device->serial, *rules.compiled)) {
    return refused(SerialPatternMismatchText(reading.device->serial, rules.pattern));
  }
  return reading;
}

}  // namespace q73::programming
