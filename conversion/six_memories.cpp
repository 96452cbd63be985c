/*
 * Sorts the data of a HEX image into the six parameter memories and the rest, and compares two
 * such results. ReadHexContent passes the image it reads to ContentOf, which copies the bytes
 * inside the memories and then cuts those addresses out of the ranges it keeps. DifferingBytes and
 * DifferOutside each compare one of the two parts.
 */
#include "conversion/six_memories.h"

#include <algorithm>
#include <utility>

#include "conversion/parameter_records.h"
#include "conversion/texts.h"

namespace q73::conversion {

// memory must be 0 to 5, as the index is not checked.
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

HexContent ContentOf(HexImage image) {
  HexContent content;
  content.ok = image.valid();
  // Only the first problem is passed on, and the data is still sorted below when there is one.
  if (!image.problems.empty()) {
    const HexProblem& first = image.problems.front();
    content.error = HexProblemText(first.line, first.message);
  }
  std::array<AddressInterval, kSectionCount> memories;
  for (int memory = 0; memory < kSectionCount; ++memory) {  // The memories rise in address.
    const std::uint64_t base = MemoryAddress(memory);
    memories[static_cast<size_t>(memory)] = {base, base + kMemoryBytes};
  }
  for (const HexRange range : image.ranges) {
    const std::uint64_t start = range.address;
    const std::uint64_t end = start + range.bytes.size();
    for (int memory = 0; memory < kSectionCount; ++memory) {
      const auto [base, top] = memories[static_cast<size_t>(memory)];
      // Walks only the overlap of range and memory: data from 0xB050 up to 0xB070 fills index 80
      // to 95 of memory 0, whose top is 0xB060. Without an overlap the loop does not run.
      for (std::uint64_t at = std::max(start, base); at < std::min(end, top); ++at) {
        content.memories[static_cast<size_t>(memory)][at - base] = range.bytes[at - start];
      }
    }
  }
  // What is left is the data outside them, in the image's own storage: a file's data is not
  // held twice.
  content.outside = std::move(image.ranges);
  // Has to follow the copying loop, as it drops the very bytes that loop reads.
  content.outside.Remove(memories);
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
      // The optionals are compared, so a byte that only one side holds counts as a difference even
      // when it is 0x00; absent on both sides is equal.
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
