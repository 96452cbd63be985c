#include "programming/settings.h"

#include "platform/file_system.h"
#include "platform/text_decoding.h"

namespace q73::programming {

namespace {

// A settings file is small; anything past this is no settings file.
constexpr size_t kLargestSettingsFile = 1024 * 1024;

std::string_view Trimmed(std::string_view text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string_view::npos) {
    return {};
  }
  const size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(begin, end + 1 - begin);
}

std::string Unquoted(std::string_view value) {
  value = Trimmed(value);
  if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
    value = Trimmed(value.substr(1, value.size() - 2));
  }
  return std::string(value);
}

}  // namespace

Settings ParseSettings(std::string_view text) {
  Settings settings;
  while (!text.empty()) {
    // CR LF, LF, and a lone CR (as old Mac editors save) each end a line.
    const size_t end = text.find_first_of("\r\n");
    const std::string_view line = Trimmed(text.substr(0, end));
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    const size_t equals = line.find('=');
    if (line.empty() || line.front() == '#' || line.front() == ';' || line.front() == '[' ||
        equals == std::string_view::npos) {
      continue;
    }
    if (Trimmed(line.substr(0, equals)) == kRecordFolderSetting) {
      std::string value = Unquoted(line.substr(equals + 1));
      settings.recordFolder = value.empty() ? std::nullopt : std::optional(std::move(value));
    }
  }
  return settings;
}

Settings ReadSettings(const std::string& programFolder) {
  return ParseSettings(platform::DecodeText(
      platform::ReadUpTo(platform::OpenForReading(programFolder + std::string(kSettingsFileName)),
                         kLargestSettingsFile)));
}

}  // namespace q73::programming
