// Parameter text to records: any bytes either fail with a message or give well-formed
// records, each a 43-character data record whose bytes sum to zero.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "conversion/parameter_conversion.h"
#include "conversion/parameter_records.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const q73::conversion::ParameterRecordList list = q73::conversion::CollectParameterRecords(text);
  FUZZ_CHECK(list.ok || !list.error.empty());
  FUZZ_CHECK(list.records.size() % 6 == 0);
  FUZZ_CHECK(list.records.size() / 6 + list.rejections.size() <= 6);
  for (const std::string& record : list.records) {
    FUZZ_CHECK(record.size() == q73::conversion::kRecordLength && record[0] == ':');
    unsigned sum = 0;
    for (size_t i = 1; i < record.size(); i += 2) {
      sum += static_cast<unsigned>(std::strtoul(record.substr(i, 2).c_str(), nullptr, 16));
    }
    FUZZ_CHECK(sum % 256 == 0);
  }
  return 0;
}
