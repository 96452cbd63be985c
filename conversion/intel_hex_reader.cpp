#include "conversion/intel_hex_reader.h"

#include <cstdio>

#include "conversion/hex_digit.h"
#include "conversion/line_file.h"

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
      Problem("结束记录之后还有内容");
      reportedAfterEnd_ = true;
    }
    return;
  }
  if (line.empty()) {
    Problem("空行");
    return;
  }
  if (line[0] != ':') {
    Problem("记录不以冒号开头");
    return;
  }
  const std::string_view digits = line.substr(1);
  if (digits.size() % 2 != 0) {
    Problem("十六进制位数为奇数");
    return;
  }
  std::vector<std::uint8_t> bytes;
  bytes.reserve(digits.size() / 2);
  for (size_t i = 0; i < digits.size(); i += 2) {
    const int high = HexDigitValue(digits[i]);
    const int low = HexDigitValue(digits[i + 1]);
    if (high < 0 || low < 0) {
      Problem("含有非十六进制字符");
      return;
    }
    bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
  }
  if (bytes.size() < 5) {
    Problem("记录太短");
    return;
  }
  const size_t count = bytes[0];
  if (bytes.size() != count + 5) {
    Problem("字节数不符:记录声明 " + std::to_string(count) + " 个数据字节,实有 " +
            std::to_string(bytes.size() - 5) + " 个");
    return;
  }
  unsigned sum = 0;
  for (const std::uint8_t byte : bytes) {
    sum += byte;
  }
  if ((sum & 0xFF) != 0) {
    unsigned withoutChecksum = sum - bytes.back();
    Problem("校验和错误:应为 " + Hex2(0x100 - (withoutChecksum & 0xFF)) + ",实为 " +
            Hex2(bytes.back()));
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
        Problem("结束记录不应带数据");
      }
      sawEnd_ = true;
      return;
    case 0x02:
    case 0x04: {
      if (count != 2) {
        Problem("扩展地址记录应有 2 个数据字节");
        return;
      }
      const std::uint32_t value = (static_cast<std::uint32_t>(data[0]) << 8) | data[1];
      base_ = type == 0x02 ? value << 4 : value << 16;
      return;
    }
    case 0x03:
    case 0x05:
      if (count != 4) {
        Problem("起始地址记录应有 4 个数据字节");
      }
      return;
    default:
      Problem("未知的记录类型 " + Hex2(type));
  }
}

HexImage IntelHexReader::Finish() {
  if (!sawEnd_) {
    ++lineNumber_;
    Problem("缺少结束记录 :00000001FF");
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
