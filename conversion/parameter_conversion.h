// From a parameter text to the parameter record list that patches the template.
//
// Section 0 is always converted; sections 1 to 5 only when the text holds them. A section
// with another number of values than 100 is rejected and adds no records; the others are
// still converted. The caller reports the rejections, in order, before patching.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace q73::conversion {

struct SectionRejection {
  int section = 0;
  std::string valueList;  // The section's value list as the text gave it.
};

struct ParameterRecordList {
  bool ok = false;
  std::vector<std::string> records;  // Section 0's six, then those of sections 1 to 5.
  std::vector<SectionRejection> rejections;
  std::string error;  // When not ok: why the text could not be read; nothing may be written.
};

ParameterRecordList CollectParameterRecords(std::string_view parameterText);

}  // namespace q73::conversion
