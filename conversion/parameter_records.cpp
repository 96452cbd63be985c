/*
 * Turns a section's list of decimal values into Intel HEX data records. BuildParameterRecords
 * checks the count, reduces each value to a byte through ValueToByte and hands the bytes, 16 at a
 * time, to FormatDataRecord, which adds the prefix and the checksum. Nothing is kept between
 * calls; the records are appended to the caller's list.
 */
#include "conversion/parameter_records.h"

#include "conversion/split_string.h"

namespace q73::conversion {

namespace {

bool IsCSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr char kHexDigits[] = "0123456789ABCDEF";

void AppendHexByte(std::string& text, std::uint8_t byte) {
  text.push_back(kHexDigits[byte >> 4]);
  text.push_back(kHexDigits[byte & 0x0F]);
}

}  // namespace

std::int32_t ParseDecimalValue(std::string_view text) {
  constexpr std::int64_t kMax = 2147483647;
  constexpr std::int64_t kMin = -2147483648LL;
  size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) {
    ++i;
  }
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
    negative = text[i] == '-';
    ++i;
  }
  // Saturate once past the range, so any number of digits is fine.
  std::int64_t magnitude = 0;
  for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    // The bound lets magnitude pass the range by one digit and then stops its growth:
    // "99999999999" stays at 9999999999, far inside 64 bits yet still beyond both limits.
    if (magnitude <= kMax + 1) {
      magnitude = magnitude * 10 + (text[i] - '0');
    }
  }
  if (negative) {
    return static_cast<std::int32_t>(-magnitude < kMin ? kMin : -magnitude);
  }
  return static_cast<std::int32_t>(magnitude > kMax ? kMax : magnitude);
}

size_t CountValues(std::string_view valueList) {
  size_t count = 0;
  ForEachPiece(valueList, " ", [&count](std::string_view) { ++count; });
  return count;
}

std::uint8_t ValueToByte(std::string_view text) {
  return static_cast<std::uint8_t>(static_cast<std::uint32_t>(ParseDecimalValue(text)) & 0xFF);
}

std::string FormatDataRecord(std::uint16_t address, const std::uint8_t* data16) {
  std::uint8_t bytes[4 + kBytesPerRecord];
  bytes[0] = kBytesPerRecord;
  bytes[1] = static_cast<std::uint8_t>(address >> 8);
  bytes[2] = static_cast<std::uint8_t>(address & 0xFF);
  bytes[3] = 0x00;
  std::uint8_t sum = 0;
  std::string text = ":";
  text.reserve(kRecordLength);
  for (int i = 0; i < 4 + kBytesPerRecord; ++i) {
    if (i >= 4) {
      bytes[i] = data16[i - 4];
    }
    sum = static_cast<std::uint8_t>(sum + bytes[i]);
    AppendHexByte(text, bytes[i]);
  }
  // The checksum brings the sum of all 21 bytes to 0 modulo 256: zero data at 0xB000 sums to 0x10
  // + 0xB0 = 0xC0, so 0x40 is written. For a sum of 0 the cast turns 0x100 into 0x00.
  AppendHexByte(text, static_cast<std::uint8_t>(0x100 - sum));
  return text;
}

bool BuildParameterRecords(std::uint16_t base, std::string_view valueList,
                           std::vector<std::string>& records) {
  // Counted first: a list of millions of values is refused without keeping them.
  if (CountValues(valueList) != kValuesPerSection) {
    return false;
  }
  const std::vector<std::string_view> values = SplitString(valueList, " ");
  std::uint8_t bytes[kValuesPerSection];
  for (int i = 0; i < kValuesPerSection; ++i) {
    bytes[i] = ValueToByte(values[i]);
  }
  // Reads only the first 96 of the 100 bytes: the last record starts at byte 80 and lies at base +
  // 0x50.
  for (int record = 0; record < kRecordsPerSection; ++record) {
    const auto address = static_cast<std::uint16_t>(base + record * kBytesPerRecord);
    records.push_back(FormatDataRecord(address, bytes + record * kBytesPerRecord));
  }
  return true;
}

}  // namespace q73::conversion
