/*
 * Turns bytes of unknown encoding into UTF-8 and cuts UTF-8 without splitting a character.
 * DecodeText looks for a byte-order mark first, then tests for valid UTF-8, and only then falls
 * back to AnsiToUtf8, which each platform implements. Utf8CharacterLength holds the validity
 * rules, and IsUtf8 applies them along the whole text. Nothing here keeps state between calls.
 */
#include "platform/text_decoding.h"

#include <cstdint>

namespace q73::platform {

namespace {

// Expects a code point that is no surrogate and at most U+10FFFF; FromUtf16 sees to both. U+20AC
// takes the three-byte branch and becomes E2 82 AC.
void AppendUtf8(std::string& out, std::uint32_t codePoint) {
  if (codePoint < 0x80) {
    out.push_back(static_cast<char>(codePoint));
  } else if (codePoint < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else if (codePoint < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
  }
}

constexpr std::uint32_t kReplacement = 0xFFFD;

// Expects the byte-order mark to be gone already. It only ever sets lossy, never clears it, so the
// caller starts it at false.
std::string FromUtf16(std::string_view bytes, bool bigEndian, bool& lossy) {
  std::string out;
  auto unit = [&](size_t i) -> std::uint32_t {
    const auto a = static_cast<std::uint8_t>(bytes[i]);
    const auto b = static_cast<std::uint8_t>(bytes[i + 1]);
    return bigEndian ? (a << 8 | b) : (b << 8 | a);
  };
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    std::uint32_t code = unit(i);
    // The bound asks for a whole second unit: a high surrogate at the very end falls to the branch
    // for lone ones.
    if (code >= 0xD800 && code < 0xDC00 && i + 3 < bytes.size()) {
      const std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low < 0xE000) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600. The extra step below then skips the
        // low half.
        code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      } else {
        // Only the high half is replaced; the unit after it is read again by itself, so D800 0041
        // gives U+FFFD and then "A".
        code = kReplacement;
        lossy = true;
      }
    } else if (code >= 0xD800 && code < 0xE000) {
      code = kReplacement;
      lossy = true;
    }
    AppendUtf8(out, code);
  }
  if (bytes.size() % 2 != 0) {
    AppendUtf8(out, kReplacement);  // Half a unit at the end.
    lossy = true;
  }
  return out;
}

}  // namespace

size_t Utf8CharacterLength(std::string_view text) {
  if (text.empty()) {
    return 0;
  }
  const auto byte = [&](size_t i) { return static_cast<std::uint8_t>(text[i]); };
  const std::uint8_t lead = byte(0);
  if (lead < 0x80) {
    return 1;
  }
  size_t length = 0;
  std::uint8_t low = 0x80, high = 0xBF;  // The second byte's range.
  // C0 and C1 are left out because they could only start overlong forms; 80 to BF only continue a
  // character.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    low = lead == 0xE0 ? 0xA0 : 0x80;   // Not overlong.
    high = lead == 0xED ? 0x9F : 0xBF;  // No surrogates.
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    low = lead == 0xF0 ? 0x90 : 0x80;
    high = lead == 0xF4 ? 0x8F : 0xBF;  // Not past U+10FFFF.
  } else {
    return 0;
  }
  // The size is tested first, so that the second byte is read only when it exists.
  if (text.size() < length || byte(1) < low || byte(1) > high) {
    return 0;
  }
  for (size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) {
      return 0;
    }
  }
  return length;
}

bool IsUtf8(std::string_view bytes) {
  for (size_t i = 0; i < bytes.size();) {
    // ASCII is passed here without a call; empty input counts as valid.
    if (static_cast<std::uint8_t>(bytes[i]) < 0x80) {
      ++i;
      continue;
    }
    const size_t length = Utf8CharacterLength(bytes.substr(i));
    if (length == 0) {
      return false;
    }
    i += length;
  }
  return true;
}

std::string DecodeText(std::string_view bytes, bool* lossy) {
  bool lost = false;
  std::string text;
  // Neither FF nor FE occurs in UTF-8, so testing for these marks first cannot take valid UTF-8
  // for UTF-16.
  if (bytes.starts_with("\xFF\xFE")) {
    text = FromUtf16(bytes.substr(2), false, lost);
  } else if (bytes.starts_with("\xFE\xFF")) {
    text = FromUtf16(bytes.substr(2), true, lost);
  } else {
    if (bytes.starts_with("\xEF\xBB\xBF")) {
      bytes.remove_prefix(3);
    }
    // Valid UTF-8 wins, even if the bytes would also make sense in the ANSI code page.
    text = IsUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes, &lost);
  }
  if (lossy != nullptr) {
    *lossy = lost;
  }
  return text;
}

std::string CleanOutputText(std::string_view bytes) {
  std::string text = IsUtf8(bytes) ? std::string(bytes) : AnsiToUtf8(bytes);
  // Going byte by byte is enough, as all bytes of a multi-byte character are 0x80 or above. Tabs
  // and line breaks become blanks too.
  for (char& c : text) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      c = ' ';
    }
  }
  return text;
}

std::string_view CutAtCharacter(std::string_view utf8, size_t limit) {
  if (utf8.size() <= limit) {
    return utf8;
  }
  // utf8[end] is the first byte left out. With 61 E2 82 AC and a limit of 3, end moves back from 3
  // to 1, and only "a" stays.
  size_t end = limit;
  // Back over continuation bytes to the start of the character that does not fit.
  while (end > 0 && (static_cast<unsigned char>(utf8[end]) & 0xC0) == 0x80) {
    --end;
  }
  return utf8.substr(0, end);
}

}  // namespace q73::platform
