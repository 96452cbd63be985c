/*
 * Turns the lines of an Intel HEX file into a memory image and a list of problems. Each line runs
 * through checks of form, length and checksum, and the first that fails reports one problem and
 * drops the line; a line that passes is acted on by its record type. Base address, end mark and
 * line number carry over from line to line, so lines must be added in file order. Finish comes
 * last and once, as it moves the image out.
 */
#include "conversion/intel_hex_reader.h"

#include <array>
#include <cstdio>

#include "conversion/hex_digit.h"
#include "conversion/line_file.h"
#include "conversion/texts.h"

namespace q73::conversion {

namespace {

std::string Hex2(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%02X", value & 0xFF);
  return text;
}

// "0xB005" in a file of 16-bit addresses, "0x0000B005" in one that sets their top half.
std::string AddressText(std::uint32_t address, bool extended) {
  char text[16];
  std::snprintf(text, sizeof text, extended || address > 0xFFFF ? "0x%08X" : "0x%04X", address);
  return text;
}

}  // namespace

void IntelHexReader::Problem(std::string message) {
  image_.problems.push_back({lineNumber_, std::move(message)});
}

void IntelHexReader::AddLine(std::string_view line) {
  ++lineNumber_;
  // Behind the end record only the first line that is not empty is reported; empty ones pass, and
  // nothing there is decoded.
  if (sawEnd_) {
    if (!line.empty() && !reportedAfterEnd_) {
      Problem(std::string(kHexAfterEnd));
      reportedAfterEnd_ = true;
    }
    return;
  }
  if (line.empty()) {
    Problem(std::string(kHexEmptyLine));
    return;
  }
  if (line[0] != ':') {
    Problem(std::string(kHexNoColon));
    return;
  }
  const std::string_view digits = line.substr(1);
  if (digits.size() % 2 != 0) {
    Problem(std::string(kHexOddDigits));
    return;
  }
  for (const char digit : digits) {
    if (HexDigitValue(digit) < 0) {
      Problem(std::string(kHexNotHex));
      return;
    }
  }
  const size_t size = digits.size() / 2;
  if (size < 5) {
    Problem(std::string(kHexTooShort));
    return;
  }
  // One byte each for count and type, two of offset, then data and the checksum.
  std::array<std::uint8_t, 255 + 5> bytes;
  bytes[0] = static_cast<std::uint8_t>(HexDigitValue(digits[0]) * 16 + HexDigitValue(digits[1]));
  const size_t count = bytes[0];
  // Also keeps the loop below inside the array: count comes from one byte, so size is at most 255
  // + 5 from here on.
  if (size != count + 5) {
    Problem(HexCountMismatch(count, size - 5));
    return;
  }
  unsigned sum = 0;
  for (size_t i = 0; i < size; ++i) {
    bytes[i] = static_cast<std::uint8_t>(HexDigitValue(digits[2 * i]) * 16 +
                                         HexDigitValue(digits[2 * i + 1]));
    sum += bytes[i];
  }
  if ((sum & 0xFF) != 0) {
    // The sum of all bytes must end in 00. With 03 00 30 00 02 33 7A the sum is 0xE2, so 0x100 -
    // 0xE2 = 1E is expected; for a sum ending in 00, Hex2 cuts 0x100 to "00".
    unsigned withoutChecksum = sum - bytes[size - 1];
    Problem(HexChecksumMismatch(Hex2(0x100 - (withoutChecksum & 0xFF)), Hex2(bytes[size - 1])));
    return;
  }
  const std::uint32_t offset = (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[2];
  const std::uint8_t type = bytes[3];
  const std::uint8_t* data = bytes.data() + 4;
  switch (type) {
    case 0x00:
      if (const auto differs = data_.Add(base_ + offset, data, count)) {
        Problem(HexOverlapDiffers(AddressText(*differs, extended_)));
      }
      return;
    case 0x01:
      if (count != 0) {
        Problem(std::string(kHexEndWithData));
      }
      // Set even when the end record wrongly carries data, so that Finish does not report a
      // missing end as well.
      sawEnd_ = true;
      return;
    case 0x02:
    case 0x04: {
      if (count != 2) {
        Problem(std::string(kHexExtendedSize));
        return;
      }
      const std::uint32_t value = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
      // Replaces the base rather than adding to it, and holds until the next such record. A value
      // of 0x1000 gives 0x10000 for type 02 and 0x10000000 for type 04.
      base_ = type == 0x02 ? value << 4 : value << 16;
      extended_ = true;
      return;
    }
    // Start addresses are checked for size only; they add nothing to the image.
    case 0x03:
    case 0x05:
      if (count != 4) {
        Problem(std::string(kHexStartSize));
      }
      return;
    default:
      Problem(HexUnknownType(Hex2(type)));
  }
}

HexImage IntelHexReader::Finish() {
  if (!sawEnd_) {
    ++lineNumber_;
    Problem(std::string(kHexNoEnd));
  }
  image_.ranges = data_.Take();
  return std::move(image_);
}

HexImage ReadIntelHexFile(const std::string& path) {
  IntelHexReader reader;
  const FileResult read = ForEachLine(path, [&](std::string_view line) {
    reader.AddLine(line);
    return true;
  });
  // What was read before the failure is dropped, so half a file never passes for an image.
  if (!read.ok) {
    HexImage image;
    image.problems.push_back({0, read.error});
    return image;
  }
  return reader.Finish();
}

}  // namespace q73::conversion
