/*
 * Makes text fit to show in one pass: stretches that may stay are copied whole, and a byte that
 * may not is replaced on its own.
 */
#include <cstdint>

#include "platform/console.h"
#include "platform/text_decoding.h"

namespace q73::platform {

std::string ConsoleText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  size_t run = 0;  // Bytes from here on are copied as they are.
  for (size_t i = 0; i < text.size();) {
    const auto byte = static_cast<std::uint8_t>(text[i]);
    if (byte >= 0x20 && byte < 0x7F) {
      ++i;
      continue;
    }
    if (byte == '\n' || byte == '\t') {
      ++i;
      continue;
    }
    size_t length = 0;
    if (byte >= 0x80) {
      // 0 means no character starts here; just this byte is escaped and the scan goes on at the
      // next.
      length = Utf8CharacterLength(text.substr(i));
      if (length > 0) {
        i += length;
        continue;
      }
    }
    // For 'a', ESC, 'b' this copies "a", the mark follows, and run becomes 2, where "b" waits for
    // the last append.
    shown.append(text, run, i - run);
    if (byte >= 0x80) {
      static constexpr char kHex[] = "0123456789ABCDEF";
      shown += "\\x";
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    } else {
      shown += "\xEF\xBF\xBD";  // A control character.
    }
    run = ++i;
  }
  shown.append(text, run, std::string_view::npos);
  return shown;
}

}  // namespace q73::platform
