// Parameter records: the Intel HEX data records that carry one memory section.
//
// A section's 100 decimal values become six records of 16 bytes at the section's base
// address and the five following 16-byte steps; values 97 to 100 must be there but reach
// no record. Record 0 of section 0 with all data bytes 0 reads
// ":10B000000000000000000000000000000000000040".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace q73::conversion {

inline constexpr int kValuesPerSection = 100;
inline constexpr int kRecordsPerSection = 6;
inline constexpr int kBytesPerRecord = 16;
// The values of a section that reach the device: 1 to 96, six records of 16 bytes.
inline constexpr int kBurntValuesPerSection = kRecordsPerSection * kBytesPerRecord;
inline constexpr size_t kRecordLength = 43;       // ":" and 21 bytes as hex digit pairs.
inline constexpr size_t kRecordPrefixLength = 7;  // ":", byte count and address.

// 0xB000 for section 0, then every 0x800.
inline constexpr std::array<std::uint16_t, 6> kSectionBaseAddresses = {0xB000, 0xB800, 0xC000,
                                                                       0xC800, 0xD000, 0xD800};

// A decimal value as the C library's atoi reads it (leading white space, a sign, digits up
// to the first other character, 0 without digits), clamped to the 32-bit signed range.
std::int32_t ParseDecimalValue(std::string_view text);

// The low 8 bits of the parsed value: 255 and -1 give 0xFF, 256 gives 0x00, "12abc" 0x0C.
std::uint8_t ValueToByte(std::string_view text);

// How many values a value list holds: its pieces between blanks.
size_t CountValues(std::string_view valueList);

// One data record (type 00) with 16 bytes, as 43 upper-case characters without a line end.
std::string FormatDataRecord(std::uint16_t address, const std::uint8_t* data16);

// Appends the six records of a section to records and returns true when valueList holds
// exactly 100 values separated by blanks; otherwise appends nothing and returns false.
bool BuildParameterRecords(std::uint16_t base, std::string_view valueList,
                           std::vector<std::string>& records);

}  // namespace q73::conversion
