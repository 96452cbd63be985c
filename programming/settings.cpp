/*
 * Turns the text file beside the program into a Settings value, and from that finds where burn
 * records go. ReadSettings opens, size-checks and decodes the file, then hands the text to
 * ParseSettings, which applies it line by line over the defaults. Trouble with a single value is
 * noted in the result and parsing goes on, while trouble with the whole file yields defaults plus
 * a problem text. Nothing is cached: LocateRecord reads the file again on each call.
 */
#include "programming/settings.h"

#include <cctype>

#include "conversion/split_string.h"
#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_error.h"
#include "platform/text_decoding.h"
#include "programming/device_serial.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

using conversion::Trimmed;

// A settings file is small; anything past this is no settings file.
constexpr size_t kLargestSettingsFile = 1024 * 1024;

// Trims both outside and inside the quotes, so " a b " in quotes becomes a b. The size check keeps
// a lone quote character from being taken as both ends of a pair.
std::string Unquoted(std::string_view value) {
  value = Trimmed(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = Trimmed(value.substr(1, value.size() - 2));
  }
  return std::string(value);
}

// The words of a list, between blanks and commas.
std::vector<std::string> SplitList(std::string_view values) {
  std::vector<std::string> words;
  while (!values.empty()) {
    const size_t start = values.find_first_not_of(", \t");
    if (start == std::string_view::npos) {
      break;
    }
    values.remove_prefix(start);
    const size_t end = values.find_first_of(", \t");
    words.emplace_back(values.substr(0, end));
    // Without a further separator, end is npos, and removing that many characters would run past
    // the view, so the rest is dropped by its size instead.
    values.remove_prefix(end == std::string_view::npos ? values.size() : end);
  }
  return words;
}

// F2 to F12, as its number; 0 for anything else (F1 answers the window's questions).
int StartKeyNumber(std::string_view value) {
  // The length limit also leaves at most two digits, so number cannot overflow below.
  if (value.size() < 2 || value.size() > 3 || (value[0] != 'F' && value[0] != 'f')) {
    return 0;
  }
  int number = 0;
  for (const char c : value.substr(1)) {
    if (c < '0' || c > '9') {
      return 0;
    }
    number = number * 10 + (c - '0');
  }
  // The test of value[1] turns away a leading zero: F05 would otherwise count as 5.
  return number >= 2 && number <= 12 && value[1] != '0' ? number : 0;
}

}  // namespace

std::string StartKeyName(int key) {
  // Appended: GCC 12 warns wrongly (-Wrestrict) about "F" + std::to_string(...).
  std::string name;
  return key == 0 ? name : name.append("F").append(std::to_string(key));
}

// Names are compared exactly, case included, and an unknown name passes through all the branches
// without a trace in malformed.
Settings ParseSettings(std::string_view text) {
  Settings settings;
  while (!text.empty()) {
    // CR LF, LF, and a lone CR (as old Mac editors save) each end a line.
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = Trimmed(text.substr(0, end));
    // Only one line-end character is consumed, so CR LF leaves an empty line between the two,
    // which the check below skips.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[' ||
        equals == std::string_view::npos) {
      continue;
    }
    const std::string_view name = Trimmed(line.substr(0, equals));
    // The split is at the first equals sign, so a value, such as a regular expression, may contain
    // more of them.
    std::string value = Unquoted(line.substr(equals + 1));
    if (name == kRecordFolderSetting) {
      settings.recordFolder = value.empty() ? std::nullopt : std::optional(std::move(value));
    } else if (name == kSerialSetting) {
      if (value == "optional" || value.empty()) {
        settings.serial = SerialRule::kOptional;
      } else if (value == "required") {
        settings.serial = SerialRule::kRequired;
      } else if (value == "off") {
        settings.serial = SerialRule::kOff;
      } else {
        // Whatever was meant, the rule that keeps every burn's device named.
        settings.serial = SerialRule::kRequired;
        settings.unreadableSerial = std::move(value);
      }
    } else if (name == kSerialPatternSetting) {
      settings.serialPattern = std::move(value);
    } else if (name == kUdiAisSetting) {
      // A repeated line replaces the earlier list rather than adding to it, unlike tool_sha256
      // below.
      settings.udiAis.clear();
      for (const std::string& ai : SplitList(value)) {
        // Brackets as printed on labels are accepted: (01) becomes 01. A rejected entry is
        // reported with its brackets, as written.
        const std::string bare =
            ai.size() == 4 && ai.front() == '(' && ai.back() == ')' ? ai.substr(1, 2) : ai;
        if (IsReadAi(bare)) {
          settings.udiAis.push_back(bare);
        } else {
          settings.malformed.push_back(std::string(name) + "=" + ai);
        }
      }
    } else if (name == kGtinSetting) {
      settings.gtins.clear();
      for (const std::string& gtin : SplitList(value)) {
        if (const std::optional<std::string> digits = Gtin14(gtin)) {
          settings.gtins.push_back(*digits);
        } else {
          settings.malformed.push_back(std::string(name) + "=" + gtin);
        }
      }
    } else if (name == kStartKeySetting) {
      settings.startKey = StartKeyNumber(value);
      // StartKeyNumber gives 0 both for no key and for an unreadable one; only a value that is not
      // empty, such as F1, is reported.
      if (settings.startKey == 0 && !value.empty()) {
        settings.malformed.push_back(std::string(name) + "=" + value);
      }
    } else if (name == kSoundsSetting) {
      if (value == "off") {
        settings.sounds = false;
      } else if (value == "on" || value.empty()) {
        settings.sounds = true;
      } else {
        settings.sounds = true;  // A sound too many is safer than a failure unheard.
        settings.malformed.push_back(std::string(name) + "=" + value);
      }
    } else if (name == kRecordPathsSetting) {
      if (value == "name") {
        settings.recordPaths = RecordPaths::kName;
      } else if (value == "path" || value.empty()) {
        settings.recordPaths = RecordPaths::kWhole;
      } else {
        // recordPaths keeps what it had, the default or an earlier line's choice.
        settings.malformed.push_back(std::string(name) + "=" + value);
      }
    } else if (name == kLotSetting) {
      settings.lot = value;
      if (!value.empty() && !IsLotNumber(value)) {
        settings.malformed.push_back(std::string(name) + "=" + value);
      }
    } else if (name == kToolSha256Setting) {
      settings.namesApprovedTools = true;
      // The list is created once and then extended, so several tool_sha256 lines add up. It exists
      // even when no digest is valid, which differs from having no list at all.
      std::vector<std::string>& approved =
          settings.approvedTools ? *settings.approvedTools : settings.approvedTools.emplace();
      for (std::string digest : SplitList(value)) {
        for (char& c : digest) {
          // The cast to unsigned char matters because tolower is undefined for negative values,
          // which bytes past 0x7F can be where char is signed.
          c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
        if (platform::IsSha256Text(digest)) {
          approved.push_back(std::move(digest));
        } else {
          settings.malformed.push_back(std::string(name) + "=" + digest);
        }
      }
    }
  }
  return settings;
}

Settings ReadSettings(const std::string& programFolder) {
  // The name is appended directly, so programFolder must already end with a separator.
  const std::string path = programFolder + std::string(kSettingsFileName);
  const platform::UniqueHandle file = platform::OpenForReading(path);
  Settings unusable;
  if (!file) {
    // Taken before the checks below, whose own system calls could overwrite the error.
    const unsigned long cause = platform::LastSystemError();
    // A missing file is normal and gives plain defaults; one that exists but will not open, or a
    // folder of that name, is a problem.
    if (platform::IsExistingFile(path) || platform::IsDirectory(path)) {
      unusable.problem = std::string(kSettingsUnreadable) + platform::SystemErrorText(cause);
      unusable.namesApprovedTools = true;  // Nobody can tell that it does not.
    }
    return unusable;
  }
  // The extra byte tells a file of exactly 1048576 bytes, which is accepted, from a larger one.
  const std::string bytes = platform::ReadUpTo(file, kLargestSettingsFile + 1);
  // Looked for in the bytes, one byte or two to a character (either byte order: the last
  // character's second byte is left out), so that a file that cannot be read still keeps
  // every tool out when it was meant to approve some.
  std::string wide;
  for (const char c : kToolSha256Setting) {
    wide += c;
    wide += '\0';
  }
  wide.pop_back();
  // A commented-out name matches too, but this flag counts only on the failure returns below; on
  // success ParseSettings sets its own.
  unusable.namesApprovedTools =
      bytes.find(kToolSha256Setting) != std::string::npos || bytes.find(wide) != std::string::npos;
  if (bytes.size() > kLargestSettingsFile) {
    unusable.problem = kSettingsTooLarge;
    return unusable;
  }
  bool lossy = false;
  const std::string text = platform::DecodeText(bytes, &lossy);
  if (lossy) {
    unusable.problem = kSettingsNotText;
    return unusable;
  }
  return ParseSettings(text);
}

record::RecordLocation LocateRecord(const std::string& programFolder) {
  const Settings settings = ReadSettings(programFolder);
  // When the file is unusable, recordFolder is empty as if never set, so the problem text goes
  // along to tell the two cases apart.
  return record::LocateRecord(
      programFolder,
      {settings.recordFolder, settings.problem.empty()
                                  ? std::string()
                                  : std::string(kSettingsUnusable) + settings.problem});
}

}  // namespace q73::programming
