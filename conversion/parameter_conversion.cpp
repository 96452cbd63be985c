#include "conversion/parameter_conversion.h"

#include "conversion/memory_sections.h"
#include "conversion/parameter_records.h"
#include "conversion/texts.h"

namespace q73::conversion {

ParameterRecordList CollectParameterRecords(std::string_view parameterText) {
  ParameterRecordList result;
  const MemorySections sections = ExtractMemorySections(parameterText);
  if (!sections.ok) {
    result.error = MissingQuoteMessage(sections.failedSection);
    return result;
  }
  for (int section = 0; section < kSectionCount; ++section) {
    const std::string& valueList = sections.valueLists[section];
    if (section > 0 && valueList.empty()) {
      continue;  // Sections 1 to 5 are optional; section 0 is always converted.
    }
    if (!BuildParameterRecords(kSectionBaseAddresses[section], valueList, result.records)) {
      result.rejections.push_back({section, valueList});
    }
  }
  result.ok = true;
  return result;
}

}  // namespace q73::conversion
