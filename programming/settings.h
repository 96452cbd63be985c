// Q73_Fit.ini beside the program: the few settings a workstation may need, in a file people
// edit with Notepad.
//
//   # the burn record of every station in one shared folder
//   record_folder = \\server\烧录记录
//
// Read in UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or else
// the system's ANSI code page. Blanks around names and values and one pair of double quotes
// around a value are removed; lines starting with # or ; and [section] lines are ignored.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace q73::programming {

inline constexpr std::string_view kSettingsFileName = "Q73_Fit.ini";
inline constexpr std::string_view kRecordFolderSetting = "record_folder";

struct Settings {
  std::optional<std::string> recordFolder;  // UTF-8, as written.
  // When the file is there but cannot be read whole and exactly (unreadable, too large for a
  // settings file, or text that cannot be decoded without loss): why. None of its values is
  // used then.
  std::string problem;
};

// The settings in text, already decoded.
Settings ParseSettings(std::string_view text);

// The settings beside the program; none when there is no such file.
Settings ReadSettings(const std::string& programFolder);

}  // namespace q73::programming
