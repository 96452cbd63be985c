// What the record folder knows of one device: every station's record and pending lines, read
// for its serial number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "conversion/six_memories.h"
#include "record/record_format.h"

namespace q73::record {

// The device's last successful burn on any station whose record lies in folder; nothing when
// it was never burnt successfully there.
std::optional<BurnRecord> LastSuccessfulBurn(const std::string& folder, std::string_view serial);

// What a device holds as far as the record knows.
struct DeviceHolding {
  BurnRecord lastBurn;                            // Its last successful burn.
  std::optional<conversion::HexContent> content;  // Of that burn's kept image, when readable.
  std::string error;                              // Why not.
};
// Nothing when the device was never burnt successfully there.
std::optional<DeviceHolding> WhatDeviceHolds(const std::string& folder, std::string_view serial);

}  // namespace q73::record
