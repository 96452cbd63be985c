// The Intel HEX reader: any lines give problems with line numbers, or well-formed data.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "conversion/intel_hex_reader.h"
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
  for (const auto& chunk : image.chunks) {
    FUZZ_CHECK(chunk.bytes.size() <= 255);
  }
  return 0;
}
