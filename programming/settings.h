// Q73_Fit.ini beside the program: the few settings a workstation may need, in a file people
// edit with Notepad.
//
//   # the burn record of every station in one shared folder
//   record_folder = \\server\烧录记录
//   serial = required          (optional, the default; or off: no serial-number row)
//   serial_pattern = ^[A-Z]{3}[0-9]{3}$   (the maker's serial numbers, a regular expression)
//   udi_ais = 01 21 10 17      (the AIs every UDI barcode of the product carries)
//   gtin = 04012345678901      (the products this station burns, separated by blanks)
//   start_key = F12            (a foot pedal's key, F2 to F12: burns the device read)
//   sounds = off               (no tones for a success, a failure or a refused scan)
//   tool_sha256 = 3f2a…, 9c41…   (the only flashloader.exe versions that may run)
//   record_paths = name        (path, the default; name: file names without their folders)
//   lot = L2612A               (the one lot this station burns; see the lots in the record folder)
//
// Read in UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or else
// the system's ANSI code page. Blanks around names and values and one pair of double quotes
// around a value are removed; lines starting with # or ; and [section] lines are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "conversion/import_facts.h"
#include "record/record_location.h"

namespace q73::programming {

inline constexpr std::string_view kSettingsFileName = "Q73_Fit.ini";
inline constexpr std::string_view kRecordFolderSetting = "record_folder";
inline constexpr std::string_view kSerialSetting = "serial";
inline constexpr std::string_view kSerialPatternSetting = "serial_pattern";
inline constexpr std::string_view kUdiAisSetting = "udi_ais";
inline constexpr std::string_view kToolSha256Setting = "tool_sha256";
inline constexpr std::string_view kGtinSetting = "gtin";
inline constexpr std::string_view kStartKeySetting = "start_key";
inline constexpr std::string_view kSoundsSetting = "sounds";
inline constexpr std::string_view kRecordPathsSetting = "record_paths";
inline constexpr std::string_view kLotSetting = "lot";

// Whether the window asks for the device's serial number, and whether a burn needs one.
enum class SerialRule { kOptional, kRequired, kOff };

using conversion::RecordPaths;

struct Settings {
  std::optional<std::string> recordFolder;  // UTF-8, as written.
  SerialRule serial = SerialRule::kOptional;
  // A serial= value that cannot be read, as written: the rule is then kRequired, the safer.
  std::optional<std::string> unreadableSerial;
  // The maker's serial numbers as a regular expression (ECMAScript), as written; empty: none.
  std::string serialPattern;
  // The application identifiers every UDI barcode of the product carries ("01", "21", ...),
  // each one this program reads.
  std::vector<std::string> udiAis;
  // The GTINs of the products this station burns, 14 digits each; empty: any.
  std::vector<std::string> gtins;
  // The function key that burns the device read, 2 to 12 for F2 to F12; 0: none.
  int startKey = 0;
  bool sounds = true;
  // The SHA-256 of each flashloader.exe an administrator approved, lower case; when the
  // setting is there, no other tool runs (even when none of its values could be read).
  std::optional<std::vector<std::string>> approvedTools;
  RecordPaths recordPaths = RecordPaths::kWhole;
  // The one lot the station burns, as written; empty: the user chooses. A value that is no lot
  // number still pins the station (to no lot that can be open): it burns nothing until mended.
  std::string lot;
  // Values that could not be read, each "name=value", for the start-up line.
  std::vector<std::string> malformed;
  // When the file is there but cannot be read whole and exactly (unreadable, too large for a
  // settings file, or text that cannot be decoded without loss): why. None of its values is
  // used then.
  std::string problem;
  // Whether the file names tool_sha256, as far as its bytes show, even when it cannot be read:
  // then no tool may run until it can.
  bool namesApprovedTools = false;
};

// "F12" for 12; empty for 0.
std::string StartKeyName(int key);

// The settings in text, already decoded.
Settings ParseSettings(std::string_view text);

// The settings beside the program; none when there is no such file.
Settings ReadSettings(const std::string& programFolder);

// Where the burn record goes, as the settings beside the program say.
record::RecordLocation LocateRecord(const std::string& programFolder);

}  // namespace q73::programming
