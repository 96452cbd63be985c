#include "app/parameter_review.h"

#include "app/texts.h"

namespace q73::app {

std::string SectionNames(const std::vector<int>& sections) {
  std::string names;
  for (const int section : sections) {
    if (!names.empty()) {
      names += "、";
    }
    names += conversion::MemoryName(section);
  }
  return names;
}

ParameterReview ReviewOf(const std::string& hexPath, const std::string& sha256,
                         const conversion::HexContent& content,
                         const conversion::HexContent& templateContent, const ImportFacts* import) {
  ParameterReview review;
  const size_t separator = hexPath.find_last_of("\\/");
  review.title = separator == std::string::npos ? hexPath : hexPath.substr(separator + 1);
  review.facts.push_back(std::string(kReviewFile) + hexPath);
  review.facts.push_back(std::string(kReviewSha256) + sha256.substr(0, 12));
  if (import != nullptr) {
    review.facts.push_back(std::string(kReviewParameterFile) + import->parameterFile);
    review.facts.push_back(std::string(kReviewImportedAt) + import->when);
    if (!import->rejected.empty()) {
      review.facts.push_back(SectionNames(import->rejected) + std::string(kReviewRejected));
    }
  }
  review.facts.push_back(templateContent.ok ? std::string(kReviewMarked)
                                            : std::string(kReviewNoTemplate));
  review.memories = content.memories;
  for (int memory = 0; memory < conversion::kSectionCount && templateContent.ok; ++memory) {
    const auto m = static_cast<size_t>(memory);
    for (size_t index = 0; index < conversion::kMemoryBytes; ++index) {
      review.differsFromTemplate[m][index] =
          content.memories[m][index] != templateContent.memories[m][index];
    }
  }
  return review;
}

}  // namespace q73::app
