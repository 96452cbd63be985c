// What 查看参数 shows of the selected HEX file: the six memories as a grid, the values that
// differ from the template, the values its import could not read as bytes, and when the
// serial-number field names a device burnt before, the values the file would change in it.
// A look, not a step: nothing here changes what is burnt.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "conversion/import_facts.h"
#include "conversion/six_memories.h"
#include "record/device_history.h"
#include "record/record_format.h"

namespace q73::app {

template <typename T>
using MemoryGrid = std::array<std::array<T, conversion::kMemoryBytes>, conversion::kSectionCount>;

struct ParameterReview {
  std::string title;               // The file's name.
  std::vector<std::string> facts;  // Lines for the top of the review.
  std::array<conversion::Memory, conversion::kSectionCount> memories;
  MemoryGrid<bool> differsFromTemplate{};
  MemoryGrid<bool> oddValue{};       // Its import wrote a byte for a value that was none.
  MemoryGrid<bool> changesDevice{};  // Burning it would change this byte in the device.
  MemoryGrid<std::string> notes;     // What a cell's marks mean, for the status line.
};

// What the device named in the serial-number field holds, as far as the record knows.
using DeviceState = record::DeviceHolding;

// The review of content (read from hexPath, whose SHA-256 is sha256) against the template;
// import holds what the import that wrote these bytes found (nothing when not known), devices
// what each device the serial-number field may name holds: one is compared, several named.
ParameterReview ReviewOf(const std::string& hexPath, const std::string& sha256,
                         const conversion::HexContent& content,
                         const conversion::HexContent& templateContent,
                         const conversion::ImportFacts* import,
                         const std::vector<DeviceState>& devices);

}  // namespace q73::app
