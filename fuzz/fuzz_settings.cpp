// The settings file, as any bytes: decoded into well-formed UTF-8 whatever its encoding; a
// record_folder, when there is one, on one line and without blanks around it; every approved
// tool a SHA-256 in lower case, and the rule kept whenever the file names tool_sha256; what
// was read, written again as an administrator would, reads back the same. The same bytes as
// Q73_Fit.ini read the same, or, when they cannot be read without loss, give nothing but a
// problem and still keep every tool out when they name tool_sha256.
#include <unistd.h>
#include <cstddef>

#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "platform/text_decoding.h"
#include "programming/settings.h"

namespace {

using namespace q73::programming;

bool Blank(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string Written(const Settings& settings) {
  std::string text;
  if (settings.recordFolder) {
    text += "record_folder = \"" + *settings.recordFolder + "\"\r\n";
  }
  text += "serial = ";
  text += settings.serial == SerialRule::kRequired ? "required"
          : settings.serial == SerialRule::kOff    ? "off"
                                                   : "optional";
  text += "\r\n";
  if (!settings.serialPattern.empty()) {
    text += "serial_pattern = " + settings.serialPattern + "\r\n";
  }
  if (!settings.udiAis.empty()) {
    text += "udi_ais =";
    for (const std::string& ai : settings.udiAis) {
      text += " " + ai;
    }
    text += "\r\n";
  }
  if (!settings.gtins.empty()) {
    text += "gtin =";
    for (const std::string& gtin : settings.gtins) {
      text += " " + gtin;
    }
    text += "\r\n";
  }
  if (settings.startKey != 0) {
    text += "start_key = " + StartKeyName(settings.startKey) + "\r\n";
  }
  text += settings.sounds ? "sounds = on\r\n" : "sounds = off\r\n";
  if (settings.recordPaths == RecordPaths::kName) {
    text += "record_paths = name\r\n";
  }
  if (settings.approvedTools) {
    text += "tool_sha256 =";
    for (const std::string& digest : *settings.approvedTools) {
      text += " " + digest + ",";
    }
    text += "\r\n";
  }
  return text;
}

const std::string& Folder() {
  static const std::string folder = [] {
    char pattern[] = "/tmp/q73-fuzz-XXXXXX";
    return std::string(mkdtemp(pattern)) + "/";
  }();
  return folder;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  bool lossy = false;
  const std::string text = q73::platform::DecodeText(bytes, &lossy);
  FUZZ_CHECK(q73::platform::IsUtf8(text));
  const Settings settings = ParseSettings(text);
  FUZZ_CHECK(settings.problem.empty());
  if (settings.recordFolder) {
    const std::string& folder = *settings.recordFolder;
    FUZZ_CHECK(!folder.empty());
    FUZZ_CHECK(folder.find_first_of("\r\n") == std::string::npos);
    FUZZ_CHECK(!Blank(folder.front()) && !Blank(folder.back()));
  }
  FUZZ_CHECK(settings.namesApprovedTools == settings.approvedTools.has_value());
  if (settings.approvedTools) {
    for (const std::string& digest : *settings.approvedTools) {
      FUZZ_CHECK(digest.size() == 64 &&
                 digest.find_first_not_of("0123456789abcdef") == std::string::npos);
    }
  }
  for (const std::string& value : settings.malformed) {
    FUZZ_CHECK(value.starts_with(kUdiAisSetting) || value.starts_with(kToolSha256Setting) ||
               value.starts_with(kGtinSetting) || value.starts_with(kStartKeySetting) ||
               value.starts_with(kSoundsSetting) || value.starts_with(kRecordPathsSetting));
  }
  // A serial= that cannot be read keeps the rule that names every burn's device.
  FUZZ_CHECK(!settings.unreadableSerial || settings.serial == SerialRule::kRequired);
  for (const std::string& ai : settings.udiAis) {
    FUZZ_CHECK(ai == "01" || ai == "10" || ai == "11" || ai == "17" || ai == "21");
  }

  const Settings again = ParseSettings(Written(settings));
  FUZZ_CHECK(again.recordFolder == settings.recordFolder);
  FUZZ_CHECK(again.serial == settings.serial);
  FUZZ_CHECK(again.approvedTools == settings.approvedTools);
  FUZZ_CHECK(again.udiAis == settings.udiAis);
  FUZZ_CHECK(again.gtins == settings.gtins && again.startKey == settings.startKey &&
             again.sounds == settings.sounds);
  for (const std::string& gtin : settings.gtins) {
    FUZZ_CHECK(gtin.size() == 14 && gtin.find_first_not_of("0123456789") == std::string::npos);
  }
  FUZZ_CHECK(settings.startKey == 0 || (settings.startKey >= 2 && settings.startKey <= 12));
  FUZZ_CHECK(again.recordPaths == settings.recordPaths);
  FUZZ_CHECK(again.malformed.empty());

  std::ofstream(Folder() + std::string(kSettingsFileName), std::ios::binary | std::ios::trunc)
      << bytes;
  const Settings file = ReadSettings(Folder());
  FUZZ_CHECK(file.namesApprovedTools || !settings.namesApprovedTools);
  if (lossy) {
    FUZZ_CHECK(!file.problem.empty() && !file.recordFolder && !file.approvedTools);
  } else {
    FUZZ_CHECK(file.problem.empty() && file.recordFolder == settings.recordFolder &&
               file.serial == settings.serial && file.approvedTools == settings.approvedTools &&
               file.recordPaths == settings.recordPaths && file.malformed == settings.malformed &&
               file.namesApprovedTools == settings.namesApprovedTools);
  }
  return 0;
}
