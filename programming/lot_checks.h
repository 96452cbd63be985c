// What a station working on a lot looks at before a burn, the same way for the window and for
// q73fit: the device must be of the lot and of its product, the HEX file the lot's, and the lot
// not yet at its target (a device that holds a place in it already may be burnt again, and
// does not add). A refusal starts nothing; q73fit exits with kExitWouldAsk and says it.
#pragma once

#include <optional>
#include <string>

#include "programming/device_serial.h"
#include "record/lots_file.h"
#include "report/lot_counts.h"

namespace q73::programming {

struct LotBurnCheck {
  std::string refusal;  // Why the burn may not go ahead; empty when it may.
  // The device as the record names it: a label without (10) gets the lot's number.
  std::optional<DeviceSerial> device;
  std::string note;                         // For 备注: "批号来自生产批".
  std::optional<report::LotCounts> counts;  // The lot's, as read now.
};

struct LotBurnRequest {
  std::string lot;
  std::optional<DeviceSerial> device;
  std::string hexSha256;  // Of the bytes that would be burnt.
  std::string recordFolder;
};

// book: the lots as read (record::ReadLots); the counts are read from the records in the folder.
LotBurnCheck CheckLotBeforeBurn(const record::LotsBook& book, const LotBurnRequest& request);

}  // namespace q73::programming
