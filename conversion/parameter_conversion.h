// From a parameter text to the parameter record list that patches the template.
//
// Section 0 is always converted; sections 1 to 5 only when the text holds them. A section
// with another number of values than 100 is rejected and adds no records; the others are
// still converted. The caller reports the rejections, in order, before patching. A text in
// which no section key occurs at all is no parameter text, and nothing may be written.
//
// Every value becomes the low byte of what the C library's atoi makes of it, as stored files
// and the programmer expect; a value that is not a plain decimal integer from 0 to 255 still
// does, and is reported as odd, so that nobody burns 44 for "300" without knowing. Only values
// 1 to 96 of a section reach the device: an odd value among 97 to 100 is told apart, as what
// is not written into the device, and is no reason to doubt a burn.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/parameter_records.h"

namespace q73::conversion {

struct SectionRejection {
  int section = 0;
  std::string valueList;  // The section's value list as the text gave it.
};

// A value of a converted section that is not a plain decimal integer from 0 to 255.
struct OddValue {
  int section = 0;
  int index = 0;          // 0 for the section's first value.
  std::string text;       // As written, its start only when it is long.
  std::uint8_t byte = 0;  // What it became.
  bool operator==(const OddValue&) const = default;
  // Whether its byte is one of the 96 that the section's records carry.
  bool reachesDevice() const { return index < kBurntValuesPerSection; }
};

struct ParameterRecordList {
  bool ok = false;
  std::vector<std::string> records;  // Section 0's six, then those of sections 1 to 5.
  std::vector<SectionRejection> rejections;
  // Of the sections converted, in order: those among the values that reach the device, and
  // those among values 97 to 100, which do not.
  std::vector<OddValue> oddValues;
  std::vector<OddValue> oddValuesNotBurnt;
  bool notParameterText = false;  // No section key occurs anywhere in the text.
  std::string error;  // When not ok: why the text could not be read; nothing may be written.
};

ParameterRecordList CollectParameterRecords(std::string_view parameterText);

// A line for each section with odd values: "mem3:3 个值不是 0 到 255 的整数:第 1 个 "300" 写成
// 44,…" with the first few, then only their number.
std::vector<std::string> OddValueLines(const std::vector<OddValue>& oddValues);

// One line for the odd values among 97 to 100 of every section: "mem3 第 99 个 "300" 不写入设备
// …"; empty when there are none.
std::string NotBurntLine(const std::vector<OddValue>& oddValuesNotBurnt);

// A rejected value list as a message shows it: whole when it is short, else its first 200
// characters and the number of its values, so that a list of millions shows at once.
std::string RejectionText(std::string_view valueList);

}  // namespace q73::conversion
