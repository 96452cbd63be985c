// The Intel HEX reader: any lines give problems with line numbers, and data as well-formed
// ranges that the six memories and the data outside them share without loss.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/intel_hex_reader.h"
#include "conversion/six_memories.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  q73::conversion::IntelHexReader reader;
  size_t lines = 0;
  size_t start = 0;
  while (start <= text.size()) {
    const size_t end = text.find('\n', start);
    reader.AddLine(
        text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    ++lines;
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  const q73::conversion::HexImage image = reader.Finish();
  for (const auto& problem : image.problems) {
    FUZZ_CHECK(problem.line >= 1 && problem.line <= lines + 1 && !problem.message.empty());
  }
  // The ranges are sorted, never empty, and neither overlap nor touch.
  std::uint64_t bytes = 0;
  for (size_t i = 0; i < image.ranges.size(); ++i) {
    const auto& range = image.ranges[i];
    FUZZ_CHECK(!range.bytes.empty());
    FUZZ_CHECK(range.address + std::uint64_t{range.bytes.size()} <= std::uint64_t{1} << 32);
    if (i > 0) {
      const auto& before = image.ranges[i - 1];
      FUZZ_CHECK(before.address + std::uint64_t{before.bytes.size()} < range.address);
    }
    bytes += range.bytes.size();
  }
  // The six memories and the data outside them hold every byte of the image, once.
  const q73::conversion::HexContent content = q73::conversion::ContentOf(image);
  std::uint64_t split = 0;
  for (const auto& memory : content.memories) {
    for (const auto& byte : memory) {
      split += byte.has_value();
    }
  }
  for (size_t i = 0; i < content.outside.size(); ++i) {
    const auto& range = content.outside[i];
    FUZZ_CHECK(!range.bytes.empty());
    if (i > 0) {
      const auto& before = content.outside[i - 1];
      FUZZ_CHECK(before.address + std::uint64_t{before.bytes.size()} < range.address);
    }
    split += range.bytes.size();
  }
  FUZZ_CHECK(split == bytes);
  return 0;
}
