#include "conversion/six_memories.h"

#include <algorithm>
#include <map>

#include "conversion/parameter_records.h"
#include "conversion/texts.h"

namespace q73::conversion {

std::uint32_t MemoryAddress(int memory) {
  return kSectionBaseAddresses[static_cast<size_t>(memory)];
}

std::string MemoryName(int memory) {
  std::string key = SectionKey(memory);
  key.pop_back();  // "mem2", without its colon.
  return key;
}

HexContent ContentOf(const HexImage& image) {
  HexContent content;
  content.ok = image.valid();
  if (!image.problems.empty()) {
    const HexProblem& first = image.problems.front();
    content.error = HexProblemText(first.line, first.message);
  }
  std::map<std::uint32_t, std::uint8_t> outside;
  for (const HexDataChunk& chunk : image.chunks) {
    for (size_t i = 0; i < chunk.bytes.size(); ++i) {
      const std::uint32_t address = chunk.address + static_cast<std::uint32_t>(i);
      bool inMemory = false;
      for (int memory = 0; memory < kSectionCount && !inMemory; ++memory) {
        const std::uint32_t base = MemoryAddress(memory);
        if (address >= base && address < base + kMemoryBytes) {
          content.memories[static_cast<size_t>(memory)][address - base] = chunk.bytes[i];
          inMemory = true;
        }
      }
      if (!inMemory) {
        outside[address] = chunk.bytes[i];
      }
    }
  }
  content.outside.assign(outside.begin(), outside.end());
  return content;
}

HexContent ReadHexContent(const std::string& path) {
  return ContentOf(ReadIntelHexFile(path));
}

std::vector<ByteDifference> DifferingBytes(const HexContent& a, const HexContent& b) {
  std::vector<ByteDifference> differences;
  for (int memory = 0; memory < kSectionCount; ++memory) {
    for (int index = 0; index < kMemoryBytes; ++index) {
      const auto& left = a.memories[static_cast<size_t>(memory)][static_cast<size_t>(index)];
      const auto& right = b.memories[static_cast<size_t>(memory)][static_cast<size_t>(index)];
      if (left != right) {
        differences.push_back({memory, index, left, right});
      }
    }
  }
  return differences;
}

bool DifferOutside(const HexContent& a, const HexContent& b) {
  return a.outside != b.outside;
}

}  // namespace q73::conversion
