// What the record folder knows of one device: every station's record, its lines waiting beside
// it and the attempts journals hold, read for its serial number and GTIN by the rule of
// device_state.h.
//
// A serial number named without a GTIN names each device of that serial number. One named with
// a GTIN names that product's device, and also the lines of that serial number burnt without a
// GTIN when the record cannot tell whose they are: each such is a device it may be, and the
// caller asks when there are several.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/six_memories.h"
#include "record/device_state.h"
#include "record/record_format.h"

namespace q73::record {

// A device as the record folder knows it.
struct KnownDevice {
  std::string serial;
  DeviceGtin gtin;
  DeviceAttempts attempts;  // Their last and last successful one (not how many there were).
  BurnRecord lastAttempt;
  std::optional<BurnRecord> lastSuccess;
  DeviceState state() const { return attempts.State(); }
};

// The devices that serial and gtin (empty: none given) may name, newest last attempt first; none
// when the record folder knows no attempt of them. named, when given, gets every GTIN the serial
// number's lines name.
std::vector<KnownDevice> KnownDevices(const std::string& folder, std::string_view serial,
                                      std::string_view gtin,
                                      std::set<std::string, std::less<>>* named = nullptr);

// Whether a line is of a device that serial and gtin may name, named being the GTINs the serial
// number's lines name (KnownDevices): for reading a device's attempts line by line.
bool IsLineOfDevice(const BurnRecord& line, std::string_view serial, std::string_view gtin,
                    const std::set<std::string, std::less<>>& named);

// The last successful burn of each device that may be the one named, newest first.
std::vector<BurnRecord> LastSuccessfulBurns(const std::string& folder, std::string_view serial,
                                            std::string_view gtin);

// What a device holds as far as the record knows.
struct DeviceHolding {
  BurnRecord lastBurn;                            // Its last successful burn.
  std::optional<conversion::HexContent> content;  // Of that burn's kept image, when readable.
  std::string error;                              // Why not.
  DeviceState state = DeviceState::kBurnt;
  BurnRecord lastAttempt;  // Not lastBurn when it needs a re-burn.
};
// For each device that may be the one named and was ever burnt successfully, newest first.
std::vector<DeviceHolding> WhatDevicesHold(const std::string& folder, std::string_view serial,
                                           std::string_view gtin);

}  // namespace q73::record
