#include "conversion/memory_sections.h"

#include "conversion/split_string.h"

namespace q73::conversion {

namespace {

constexpr char kQuote = '"';

// The second piece of " " + piece + " " split at double quotes: the first non-empty run
// behind the piece's first quote, with the added blank when that run reaches the piece's
// end. Nothing when the piece holds no quote.
bool TakeFirstQuotedRun(std::string_view piece, std::string& run) {
  const size_t firstQuote = piece.find(kQuote);
  if (firstQuote == std::string_view::npos) {
    return false;
  }
  size_t start = firstQuote + 1;
  for (;;) {
    const size_t nextQuote = piece.find(kQuote, start);
    if (nextQuote == std::string_view::npos) {
      run.assign(piece.substr(start));
      run.push_back(' ');
      return true;
    }
    if (nextQuote > start) {
      run.assign(piece.substr(start, nextQuote - start));
      return true;
    }
    start = nextQuote + 1;
  }
}

// Every occurrence of key removed, in one pass from the left.
std::string RemoveAll(std::string_view text, std::string_view key) {
  std::string result;
  result.reserve(text.size());
  size_t start = 0;
  for (;;) {
    const size_t found = text.find(key, start);
    if (found == std::string_view::npos) {
      result.append(text.substr(start));
      return result;
    }
    result.append(text.substr(start, found - start));
    start = found + key.size();
  }
}

}  // namespace

std::string SectionKey(int section) {
  return "mem" + std::to_string(section) + ":";
}

MemorySections ExtractMemorySections(std::string_view parameterText) {
  MemorySections result;
  std::array<std::string, kSectionCount> keys;
  for (int section = 0; section < kSectionCount; ++section) {
    keys[section] = SectionKey(section);
  }
  std::string run;
  ForEachPiece(parameterText, ",", [&](std::string_view piece) {
    for (int section = 0; section < kSectionCount && result.failedSection < 0; ++section) {
      const size_t position = piece.find(keys[section]);
      // A piece that starts with the key does not count, just like one without it.
      if (position == std::string_view::npos || position == 0) {
        continue;
      }
      if (!TakeFirstQuotedRun(piece, run)) {
        result.failedSection = section;  // The first failure ends the extraction.
        return;
      }
      result.valueLists[section] = RemoveAll(run, keys[section]);
    }
  });
  result.ok = result.failedSection < 0;
  if (!result.ok) {
    result.valueLists = {};
  }
  return result;
}

}  // namespace q73::conversion
