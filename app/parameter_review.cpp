/*
 * Turns a HEX file's contents into what the review shows: a list of facts, the bytes, and marks
 * with notes for single bytes. Each byte is compared with the template and with what the device
 * holds, and the import's odd values are marked afterwards. It works only on data its caller has
 * already read, so a template, import or device that is lacking leads to fewer marks or another
 * fact, not to a failure.
 */
#include "app/parameter_review.h"

#include "app/texts.h"
#include "conversion/texts.h"
#include "platform/paths.h"
#include "programming/texts.h"

namespace q73::app {

namespace {

void AddNote(std::string& notes, const std::string& note) {
  notes += (notes.empty() ? "" : std::string(kNoteSeparator)) + note;
}

}  // namespace

ParameterReview ReviewOf(const std::string& hexPath, const std::string& sha256,
                         const conversion::HexContent& content,
                         const conversion::HexContent& templateContent,
                         const conversion::ImportFacts* import,
                         const std::vector<DeviceState>& devices) {
  // Bytes are compared with a device only when exactly one is given. With none or several the
  // pointer stays null, so no byte is marked as changing; several get a fact of their own below.
  const DeviceState* device = devices.size() == 1 ? &devices[0] : nullptr;
  ParameterReview review;
  review.title = platform::FileNameOf(hexPath);
  review.facts.push_back(std::string(kReviewFile) + hexPath);
  // Twelve characters at most: an empty hash, as ReviewParameters passes when hashing failed,
  // leaves the label alone.
  review.facts.push_back(std::string(kReviewSha256) + sha256.substr(0, 12));
  if (import != nullptr) {
    review.facts.push_back(std::string(kReviewParameterFile) + import->parameterFile);
    review.facts.push_back(std::string(kReviewImportedAt) + import->when);
    if (!import->earlier.empty()) {
      std::string files;
      for (const conversion::ImportedFile& earlier : import->earlier) {
        files += (files.empty() ? "" : std::string(conversion::kNameSeparator)) +
                 earlier.parameterFile + "(" + earlier.when + ")";
      }
      review.facts.push_back(std::string(kReviewAlsoFrom) + files);
    }
    if (!import->rejected.empty()) {
      review.facts.push_back(conversion::MemoryNames(import->rejected) +
                             std::string(kReviewRejected));
    }
    if (!import->oddValues.empty()) {
      review.facts.push_back(OddValuesFact(import->oddValues.size()));
    }
  }
  review.facts.push_back(templateContent.ok ? std::string(kReviewMarked)
                                            : std::string(kReviewNoTemplate));
  review.facts.push_back(std::string(kReviewLastFourNotBurnt));
  review.memories = content.memories;
  for (size_t memory = 0; memory < conversion::kSectionCount; ++memory) {
    for (size_t index = 0; index < conversion::kMemoryBytes; ++index) {
      const auto& value = content.memories[memory][index];
      // Without a readable template there is nothing to compare with, so no byte is marked and the
      // fact above says so instead.
      if (templateContent.ok && value != templateContent.memories[memory][index]) {
        review.differsFromTemplate[memory][index] = true;
        AddNote(review.notes[memory][index], std::string(kNoteDiffersFromTemplate));
      }
      if (device != nullptr && device->content &&
          value != device->content->memories[memory][index]) {
        review.changesDevice[memory][index] = true;
        const auto& before = device->content->memories[memory][index];
        // The note gives the device's present value in decimal, or "-" where its content has none
        // for this byte.
        AddNote(review.notes[memory][index],
                DeviceHoldsNote(before ? std::to_string(*before) : std::string("-")));
      }
    }
  }
  // Runs after the comparisons, so a byte that differs from both template and device and is odd
  // too has its notes in that order, joined by the separator.
  if (import != nullptr) {
    for (const conversion::OddValue& odd : import->oddValues) {
      // An index of kMemoryBytes or more has no place in the arrays: it gets no mark, yet the
      // count in the facts above includes it.
      if (odd.index < conversion::kMemoryBytes) {
        const auto memory = static_cast<size_t>(odd.section);
        const auto index = static_cast<size_t>(odd.index);
        review.oddValue[memory][index] = true;
        AddNote(review.notes[memory][index], OddValueNote(odd.text, odd.byte));
      }
    }
  }
  if (devices.size() > 1) {
    review.facts.push_back(SeveralDevicesFact(devices[0].lastBurn.serial, devices.size()));
  }
  if (device != nullptr) {
    review.facts.push_back(DeviceHoldsFact(
        programming::DeviceNameText(device->lastBurn.serial, device->lastBurn.gtin),
        device->lastBurn.startTime, platform::FileNameOf(device->lastBurn.hexPath)));
    // The fact before this one describes the last burn; this one adds the last attempt, with its
    // outcome, when the device's state is not kBurnt.
    if (device->state != record::DeviceState::kBurnt) {
      review.facts.push_back(
          DeviceNeedsReburnFact(device->lastAttempt.startTime, device->lastAttempt.outcome));
    }
    review.facts.push_back(device->content ? std::string(kDeviceChangesMarked)
                                           : std::string(kDeviceImageMissing) + device->error);
  }
  return review;
}

}  // namespace q73::app
