// What the record folder knows of one device: every station's record and pending lines, read
// for its serial number and GTIN.
//
// A device is its serial number and, where its label gave one, its GTIN: two products may
// give the same serial number. A serial number named without a GTIN may be any product's
// device of that number, and one burnt without a GTIN may be the device of any GTIN: each
// such is a device it may be, and the caller asks when there are several.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/six_memories.h"
#include "record/record_format.h"

namespace q73::record {

// Whether the line may be of the device named by serial and gtin (gtin empty: none named).
bool MayBeDevice(const BurnRecord& record, std::string_view serial, std::string_view gtin);

// The last successful burn of each device that may be the one named, on any station whose
// record lies in folder, newest first: one for each GTIN that serial number was burnt under,
// the burns without one a device of their own. None when it was never burnt successfully
// there.
std::vector<BurnRecord> LastSuccessfulBurns(const std::string& folder, std::string_view serial,
                                            std::string_view gtin);

// What a device holds as far as the record knows.
struct DeviceHolding {
  BurnRecord lastBurn;                            // Its last successful burn.
  std::optional<conversion::HexContent> content;  // Of that burn's kept image, when readable.
  std::string error;                              // Why not.
};
// For each of LastSuccessfulBurns, in its order.
std::vector<DeviceHolding> WhatDevicesHold(const std::string& folder, std::string_view serial,
                                           std::string_view gtin);

}  // namespace q73::record
