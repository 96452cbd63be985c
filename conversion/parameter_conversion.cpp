/*
 * Turns a parameter text into the records for the template and gathers what the user should know
 * about it. The text is first cut into sections, then each section either becomes records and is
 * searched for odd values, or is rejected with its value list. The functions at the end word these
 * findings for messages and keep them short however long the input is.
 */
#include "conversion/parameter_conversion.h"

#include "conversion/memory_sections.h"
#include "conversion/parameter_records.h"
#include "conversion/six_memories.h"
#include "conversion/split_string.h"
#include "conversion/texts.h"
#include "platform/text_decoding.h"

namespace q73::conversion {

namespace {

// Whether a value is a plain decimal integer from 0 to 255 (digits only).
bool IsPlainByte(std::string_view value) {
  if (value.empty() || value.find_first_not_of("0123456789") != std::string_view::npos) {
    return false;
  }
  const size_t first = value.find_first_not_of('0');
  if (first == std::string_view::npos) {
    return true;  // Zeros only.
  }
  const std::string_view digits = value.substr(first);
  // Without leading zeros, three digits compare as text just as they do as numbers: "0255" passes
  // as "255", "256" does not.
  return digits.size() < 3 || (digits.size() == 3 && digits <= "255");
}

// An odd value is shown by its start: a value of a million characters tells no more.
constexpr size_t kOddTextShown = 40;

void FindOddValues(int section, std::string_view valueList, ParameterRecordList& list) {
  int index = 0;
  ForEachPiece(valueList, " ", [&](std::string_view value) {
    if (!IsPlainByte(value)) {
      std::string shown(platform::CutAtCharacter(value, kOddTextShown));
      if (shown.size() < value.size()) {
        shown += "…";
      }
      // Index 95 is the last that reaches the device; 96 to 99 go to the list of values not burnt.
      OddValue odd{section, index, std::move(shown), ValueToByte(value)};
      (odd.reachesDevice() ? list.oddValues : list.oddValuesNotBurnt).push_back(std::move(odd));
    }
    // Counts plain values too, so the index is the value's place in the list, not among the odd
    // ones.
    ++index;
  });
}

bool HoldsAnySectionKey(std::string_view text) {
  for (int section = 0; section < kSectionCount; ++section) {
    if (text.find(SectionKey(section)) != std::string_view::npos) {
      return true;
    }
  }
  return false;
}

}  // namespace

ParameterRecordList CollectParameterRecords(std::string_view parameterText) {
  ParameterRecordList result;
  // Must come before the extraction, which would report success with six empty lists for a text
  // without keys.
  if (!HoldsAnySectionKey(parameterText)) {
    result.notParameterText = true;
    result.error = kNotAParameterFile;
    return result;
  }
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
      // The values of a rejected section are not searched for odd ones, as none of them is used.
      result.rejections.push_back({section, valueList});
    } else {
      FindOddValues(section, valueList, result);
    }
  }
  // Rejections do not make the result fail; the caller has to look at them separately.
  result.ok = true;
  return result;
}

std::vector<std::string> OddValueLines(const std::vector<OddValue>& oddValues) {
  // The first few of each section, then only how many there are.
  constexpr size_t kShown = 5;
  std::vector<std::string> lines;
  for (size_t first = 0; first < oddValues.size();) {
    const int section = oddValues[first].section;
    // Grouping relies on the values of a section standing next to each other, as
    // CollectParameterRecords adds them. Seven odd values in one section give one line that states
    // 7, shows five and ends with kMoreOddValues.
    size_t end = first;
    while (end < oddValues.size() && oddValues[end].section == section) {
      ++end;
    }
    std::string line = OddValuesStart(SectionKey(section), end - first);
    for (size_t i = first; i < end && i < first + kShown; ++i) {
      if (i > first) {
        line += kOddValuesSeparator;
      }
      line += OddValueText(oddValues[i].index, oddValues[i].text, oddValues[i].byte);
    }
    if (end - first > kShown) {
      line += kMoreOddValues;
    }
    lines.push_back(std::move(line));
    first = end;
  }
  return lines;
}

std::string NotBurntLine(const std::vector<OddValue>& oddValuesNotBurnt) {
  std::string line;
  for (const OddValue& odd : oddValuesNotBurnt) {
    line += (line.empty() ? "" : std::string(kNameSeparator)) +
            NotBurntValueText(MemoryName(odd.section), odd.index, odd.text);
  }
  return line.empty() ? line : line + std::string(kNotBurnt);
}

std::string RejectionText(std::string_view valueList) {
  constexpr size_t kShownCharacters = 200;
  size_t bytes = 0;
  // Counts UTF-8 characters: bytes of the form 10xxxxxx belong to the character before them, so
  // the cut never splits one. 200 characters of three bytes each end at byte 600.
  for (size_t characters = 0; bytes < valueList.size() && characters < kShownCharacters;
       ++characters) {
    ++bytes;
    while (bytes < valueList.size() &&
           (static_cast<unsigned char>(valueList[bytes]) & 0xC0) == 0x80) {
      ++bytes;
    }
  }
  // A list of exactly 200 characters ends here too and is shown whole, without the count of its
  // values.
  if (bytes >= valueList.size()) {
    return std::string(valueList);
  }
  return std::string(valueList.substr(0, bytes)) + ShownValueListEnd(CountValues(valueList));
}

}  // namespace q73::conversion
