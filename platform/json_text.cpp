#include "platform/json_text.h"

#include <cstdint>
#include <cstdio>

#include "platform/text_decoding.h"

namespace q73::platform {

// Runs that need no escape are copied whole: a five-year record is a quarter of a gigabyte.
void AppendJsonString(std::string_view text, std::string& json) {
  json += '"';
  size_t run = 0;
  for (size_t i = 0; i < text.size();) {
    const auto c = static_cast<std::uint8_t>(text[i]);
    if (c >= 0x20 && c < 0x80 && c != '"' && c != '\\') {
      ++i;
      continue;
    }
    if (c >= 0x80) {
      if (const size_t length = Utf8CharacterLength(text.substr(i)); length > 0) {
        i += length;
        continue;
      }
    }
    json.append(text.data() + run, i - run);
    run = ++i;
    switch (c) {
      case '"':
        json += "\\\"";
        break;
      case '\\':
        json += "\\\\";
        break;
      case '\n':
        json += "\\n";
        break;
      case '\r':
        json += "\\r";
        break;
      case '\t':
        json += "\\t";
        break;
      default:
        if (c >= 0x80) {
          json += "\xEF\xBF\xBD";  // A byte that is no UTF-8.
        } else {
          char escaped[8];
          std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
          json += escaped;
        }
    }
  }
  json.append(text.data() + run, text.size() - run);
  json += '"';
}

}  // namespace q73::platform
