// What 查看参数 shows of the selected HEX file: the six memories as a grid, the values that
// differ from the template, the file's digest, and where an import of this window came from.
// A look, not a step: nothing here changes what is burnt.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "conversion/six_memories.h"

namespace q73::app {

struct ParameterReview {
  std::string title;               // The file's name.
  std::vector<std::string> facts;  // Lines for the top of the review.
  std::array<conversion::Memory, conversion::kSectionCount> memories;
  std::array<std::array<bool, conversion::kMemoryBytes>, conversion::kSectionCount>
      differsFromTemplate{};
};

// What the window knows of an import of this run.
struct ImportFacts {
  std::string hexPath;
  std::string parameterFile;
  std::string when;           // Local ISO 8601.
  std::vector<int> rejected;  // Sections that kept the template's values.
};

// The review of content (read from hexPath, whose SHA-256 is sha256) against the template;
// import holds the import that made the file, or nothing of it.
ParameterReview ReviewOf(const std::string& hexPath, const std::string& sha256,
                         const conversion::HexContent& content,
                         const conversion::HexContent& templateContent, const ImportFacts* import);

// "mem2、mem4"
std::string SectionNames(const std::vector<int>& sections);

}  // namespace q73::app
