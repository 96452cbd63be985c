// A record file taken apart and written again by hand, as someone who knows the format but not the
// station's key would: the tests of what verify-record and the report catch.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "record/record_format.h"
#include "tests/test_support.h"

namespace q73::test {

// The lines of a file without their line ends, and back.
inline std::vector<std::string> FileLines(const std::string& path) {
  std::vector<std::string> lines;
  const std::string text = ReadBytes(path);
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find("\r\n", start);
    lines.push_back(text.substr(start, end - start));
    start = end == std::string::npos ? text.size() : end + 2;
  }
  return lines;
}
inline void WriteFileLines(const std::string& path, const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line + "\r\n";
  }
  WriteBytes(path, text);
}

// Every line after the header changed by edit (given the chain before it) and chained anew.
inline void Rechain(const std::string& path,
                    const std::function<void(std::string& body, const std::string& chain)>& edit) {
  std::vector<std::string> lines = FileLines(path);
  std::string chain(record::kChainStart);
  for (size_t i = 1; i < lines.size(); ++i) {
    std::string body(*record::LineBody(lines[i]));
    edit(body, chain);
    chain = record::ChainAfter(chain, body);
    lines[i] = body + "," + chain;
  }
  WriteFileLines(path, lines);
}

}  // namespace q73::test
