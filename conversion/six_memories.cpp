#include "conversion/six_memories.h"

#include <algorithm>
#include <utility>

#include "conversion/parameter_records.h"
#include "conversion/texts.h"

namespace q73::conversion {

std::uint32_t MemoryAddress(int memory) {
  return kSectionBaseAddresses[static_cast<size_t>(memory)];
}

std::string MemoryNames(const std::vector<int>& memories) {
  std::string names;
  for (const int memory : memories) {
    if (!names.empty()) {
      names += kNameSeparator;
    }
    names += MemoryName(memory);
  }
  return names;
}

std::string MemoryName(int memory) {
  std::string key = SectionKey(memory);
  key.pop_back();  // "mem2", without its colon.
  return key;
}

namespace {

// Moves the parts of range outside the six memories to outside, in address order. The
// largest part keeps the range's own storage, so a file's data is not held twice.
void AddOutside(HexRange range, std::vector<HexRange>& outside) {
  const std::uint64_t start = range.address;
  const std::uint64_t end = start + range.bytes.size();
  std::vector<std::pair<std::uint64_t, std::uint64_t>> parts;
  std::uint64_t at = start;
  for (int memory = 0; memory < kSectionCount; ++memory) {  // The memories rise in address.
    const std::uint64_t base = MemoryAddress(memory);
    if (base + kMemoryBytes <= at || base >= end) {
      continue;
    }
    if (at < base) {
      parts.emplace_back(at, base);
    }
    at = base + kMemoryBytes;
  }
  if (at < end) {
    parts.emplace_back(at, end);
  }
  if (parts.empty()) {
    return;
  }
  const auto longest = std::max_element(parts.begin(), parts.end(), [](auto& x, auto& y) {
    return x.second - x.first < y.second - y.first;
  });
  std::vector<HexRange> pieces;
  for (auto part = parts.begin(); part != parts.end(); ++part) {
    if (part != longest) {
      pieces.push_back({static_cast<std::uint32_t>(part->first),
                        std::vector<std::uint8_t>(range.bytes.begin() + (part->first - start),
                                                  range.bytes.begin() + (part->second - start))});
    } else {
      pieces.push_back({static_cast<std::uint32_t>(part->first), {}});
    }
  }
  range.bytes.resize(longest->second - start);
  range.bytes.erase(range.bytes.begin(), range.bytes.begin() + (longest->first - start));
  pieces[static_cast<size_t>(longest - parts.begin())].bytes = std::move(range.bytes);
  for (HexRange& piece : pieces) {
    outside.push_back(std::move(piece));
  }
}

}  // namespace

HexContent ContentOf(HexImage image) {
  HexContent content;
  content.ok = image.valid();
  if (!image.problems.empty()) {
    const HexProblem& first = image.problems.front();
    content.error = HexProblemText(first.line, first.message);
  }
  for (HexRange& range : image.ranges) {
    const std::uint64_t start = range.address;
    const std::uint64_t end = start + range.bytes.size();
    for (int memory = 0; memory < kSectionCount; ++memory) {
      const std::uint64_t base = MemoryAddress(memory);
      for (std::uint64_t at = std::max(start, base); at < std::min(end, base + kMemoryBytes);
           ++at) {
        content.memories[static_cast<size_t>(memory)][at - base] = range.bytes[at - start];
      }
    }
    AddOutside(std::move(range), content.outside);
  }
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
