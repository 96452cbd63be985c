#include "conversion/intel_hex_reader.h"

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

}  // namespace

void IntelHexReader::Problem(std::string message) {
  image_.problems.push_back({lineNumber_, std::move(message)});
}

void IntelHexReader::AddLine(std::string_view line) {
  ++lineNumber_;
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
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) {
      Problem(std::string(kHexNotHex));
      return;
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (bytes.size() < 5) {
    Problem(std::string(kHexTooShort));
    return;
  }
  const size_t count = bytes[0];
  if (bytes.size() != count + 5) {
    Problem(HexCountMismatch(count, bytes.size() - 5));
    return;
  }
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) {
    sum += byte;
  }
  if ((sum & 0xFF) != 0) {
    unsigned withoutChecksum = sum - bytes.back();
    Problem(HexChecksumMismatch(Hex2(0x100 - (withoutChecksum & 0xFF)), Hex2(bytes.back())));
    return;
  }
  const std::uint32_t offset = (static_cast<std::uint32_t>(bytes[1]) << 8) | bytes[2];
  const std::uint8_t type = bytes[3];
  const std::uint8_t* data = bytes.data() + 4;
  switch (type) {
    case 0x00:
      image_.chunks.push_back({base_ + offset, std::vector<std::uint8_t>(data, data + count)});
      return;
    case 0x01:
      if (count != 0) {
        Problem(std::string(kHexEndWithData));
      }
      sawEnd_ = true;
      return;
    case 0x02:
    case 0x04: {
      if (count != 2) {
        Problem(std::string(kHexExtendedSize));
        return;
      }
      const std::uint32_t value = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
      base_ = type == 0x02 ? value << 4 : value << 16;
      return;
    }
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
  return std::move(image_);
}

HexImage ReadIntelHexFile(const std::string& path) {
  IntelHexReader reader;
  const FileResult read = ForEachLine(path, [&](std::string_view line) {
    reader.AddLine(line);
    return true;
  });
  if (!read.ok) {
    HexImage image;
    image.problems.push_back({0, read.error});
    return image;
  }
  return reader.Finish();
}

}  // namespace q73::conversion
