// What the line's supervisor does to a lot: open it (a lot number, the product's GTIN, how many
// devices, perhaps the one HEX file it burns), raise its target, close it. Each is one line in
// lots.csv (record/lots_file.h), taken only when the lots as they stand under the file's lock
// allow it, so that two supervisors at once cannot open the same lot twice.
#pragma once

#include <optional>
#include <string>

#include "record/lots_file.h"

namespace q73::programming {

// The most devices a lot may be for: far beyond any work order, short of numbers a typing
// slip makes.
inline constexpr long long kMostLotDevices = 1000000;

struct LotOpening {
  std::string lot;
  std::string gtin;     // As typed: 8 to 14 digits with a right check digit.
  std::string target;   // As typed.
  std::string hexPath;  // The HEX file the lot burns; empty: any.
  std::string operatorId;
};

// Each gives the line written, or why not (error, for the user).
record::LotAppend OpenLot(const std::string& folder, const LotOpening& opening);
record::LotAppend RaiseLot(const std::string& folder, const std::string& lot,
                           const std::string& target, const std::string& reason,
                           const std::string& operatorId);
record::LotAppend CloseLot(const std::string& folder, const std::string& lot,
                           const std::string& operatorId);

// A number of devices as typed: 1 to kMostLotDevices, digits only; nothing for anything else.
std::optional<long long> LotTarget(const std::string& text);

}  // namespace q73::programming
