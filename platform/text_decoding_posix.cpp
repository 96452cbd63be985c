/*
 * Reads bytes in the character set of the user's locale and gives UTF-8, through iconv. Where the
 * locale names no usable set, or iconv does not know it, Replaced keeps the ASCII and marks the
 * rest as unreadable. AnsiToUtf8 wraps this and reports the loss.
 */
#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <cstdint>

#include "platform/text_decoding.h"

namespace q73::platform {

namespace {

// The character set of the user's locale, without changing this process's own.
std::string LocaleCharacterSet() {
  const locale_t user = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (user == static_cast<locale_t>(0)) {
    return {};
  }
  // Copied before freelocale, since the returned text may belong to the locale.
  std::string name = nl_langinfo_l(CODESET, user);
  freelocale(user);
  return name;
}

// What no character set can read: each byte outside ASCII becomes U+FFFD.
std::string Replaced(std::string_view bytes, bool& lossy) {
  std::string out;
  for (const char c : bytes) {
    if (static_cast<std::uint8_t>(c) < 0x80) {
      out.push_back(c);
    } else {
      out += "\xEF\xBF\xBD";
      lossy = true;
    }
  }
  return out;
}

std::string Convert(std::string_view bytes, bool& lossy) {
  const std::string from = LocaleCharacterSet();
  // ANSI_X3.4-1968 is the name glibc gives to plain ASCII.
  if (from.empty() || from == "UTF-8" || from == "ANSI_X3.4-1968") {
    return Replaced(bytes, lossy);
  }
  const iconv_t converter = iconv_open("UTF-8", from.c_str());
  if (converter == reinterpret_cast<iconv_t>(-1)) {
    return Replaced(bytes, lossy);
  }
  std::string out;
  std::string input(bytes);
  char* in = input.data();
  size_t inLeft = input.size();
  char buffer[4096];
  while (inLeft > 0) {
    char* next = buffer;
    size_t outLeft = sizeof buffer;
    const size_t done = iconv(converter, &in, &inLeft, &next, &outLeft);
    out.append(buffer, static_cast<size_t>(next - buffer));
    // A full buffer also returns -1, but then output was written and the loop just goes on. If a
    // bad byte follows good ones, their output is kept first; the next round stops at that byte
    // with nothing written, and it is skipped here.
    if (done == static_cast<size_t>(-1) && outLeft == sizeof buffer && inLeft > 0) {
      out += "\xEF\xBF\xBD";  // A byte this character set cannot read: skipped.
      lossy = true;
      ++in;
      --inLeft;
    }
  }
  iconv_close(converter);
  return out;
}

}  // namespace

std::string AnsiToUtf8(std::string_view bytes, bool* lossy) {
  bool lost = false;
  std::string text = Convert(bytes, lost);
  if (lossy != nullptr) {
    *lossy = lost;
  }
  return text;
}

}  // namespace q73::platform
