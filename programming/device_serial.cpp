#include "programming/device_serial.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <optional>

#include "conversion/split_string.h"
#include "platform/calendar.h"
#include "platform/text_decoding.h"
#include "programming/texts.h"

namespace q73::programming {

namespace {

using conversion::Trimmed;

constexpr size_t kLongestPlainSerial = 40;
// Longer than any label's text can be: such a text is refused before anything reads it (a
// scanner gone on and on, something pasted), and never reaches serial_pattern's expression.
constexpr size_t kLongestScan = 200;
// GS1's limit for a lot (10) and a serial (21).
constexpr size_t kLongestGs1Text = 20;

constexpr char kGroupSeparator = '\x1D';
// U+241D, as the window shows a typed GS.
constexpr std::string_view kVisibleGroupSeparator = "\xE2\x90\x9D";
// Some scanners are set to send ^ for GS: ^ is none of GS1's characters, so it cannot be data.
constexpr char kCaretSeparator = '^';
// The blanks of a Chinese input method and of text pasted from a web page.
constexpr std::string_view kIdeographicSpace = "\xE3\x80\x80";
constexpr std::string_view kNoBreakSpace = "\xC2\xA0";

// What scanners send before the data of the GS1 symbologies: GS1 DataMatrix, GS1 QR Code,
// GS1-128 and GS1 DataBar.
constexpr std::array<std::string_view, 4> kGs1Symbologies = {"]d2", "]Q3", "]C1", "]e0"};
// The symbologies a plain serial number may be printed in: Code 39 (any modifier), Code 128,
// Data Matrix, QR Code (model 1 and 2) and Aztec, without GS1 data or ECI escapes. Any other
// identifier (EAN-13, say, whose digits are a GTIN and no serial number) is refused.
constexpr std::array<std::string_view, 13> kPlainSymbologies = {
    "]A0", "]A1", "]A2", "]A3", "]A4", "]A5", "]A6", "]A7", "]C0", "]d1", "]Q0", "]Q1", "]z0"};

// EAN-13, UPC-A and UPC-E, their add-ons, EAN-8: the product code on the box, no device's label.
constexpr std::array<std::string_view, 5> kProductCodeSymbologies = {"]E0", "]E1", "]E2", "]E3",
                                                                     "]E4"};

// The fields we read. A fixed field has that many digits; the others are GS1 text up to
// kLongestGs1Text characters and end at a separator.
struct FieldKind {
  std::string_view ai;
  std::string_view label;
  size_t digits;  // 0: variable
  std::string DeviceSerial::*member;
};
constexpr std::string_view kGtinAi = "01";
constexpr size_t kGtinDigits = 14;
constexpr size_t kDateDigits = 6;
constexpr std::array<FieldKind, 5> kFields = {{
    {kGtinAi, kGtinLabel, kGtinDigits, &DeviceSerial::gtin},
    {"10", kLotLabel, 0, &DeviceSerial::lot},
    {"11", kProducedOnLabel, kDateDigits, &DeviceSerial::producedOn},
    {"17", kExpiresOnLabel, kDateDigits, &DeviceSerial::expiresOn},
    {"21", kSerialLabel, 0, &DeviceSerial::serial},
}};

bool IsKnown(std::string_view identifier, const auto& table) {
  return std::find(table.begin(), table.end(), identifier) != table.end();
}

std::optional<size_t> FieldIndex(std::string_view ai) {
  for (size_t index = 0; index < kFields.size(); ++index) {
    if (kFields[index].ai == ai) {
      return index;
    }
  }
  return std::nullopt;
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}
bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), IsDigit);
}
bool IsAsciiLetter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// GS1's character set 82, the characters of its text fields.
bool IsGs1Character(char c) {
  return IsAsciiLetter(c) || IsDigit(c) ||
         std::string_view("!\"%&'()*+,-./:;<=>?_").find(c) != std::string_view::npos;
}

// The bytes of the UTF-8 character that text starts with; 1 for a byte that starts none.
size_t CharacterLength(std::string_view text) {
  return std::max<size_t>(1, platform::Utf8CharacterLength(text));
}

size_t CharacterCount(std::string_view text) {
  size_t count = 0;
  for (size_t i = 0; i < text.size(); i += CharacterLength(text.substr(i))) {
    ++count;
  }
  return count;
}

bool IsControl(unsigned char code) {
  return code < 0x20 || code == 0x7F;
}

// The length of the separator that text starts with, or 0.
size_t SeparatorLength(std::string_view text) {
  if (!text.empty() && (text[0] == kGroupSeparator || text[0] == kCaretSeparator)) {
    return 1;
  }
  return text.starts_with(kVisibleGroupSeparator) ? kVisibleGroupSeparator.size() : 0;
}

// How many digits an application identifier has, by its first two, from GS1's table; 0 for
// the two digits that begin none.
size_t AiLength(std::string_view firstTwo) {
  const int prefix = (firstTwo[0] - '0') * 10 + (firstTwo[1] - '0');
  if (prefix <= 3 || (prefix >= 10 && prefix <= 22) || prefix == 30 || prefix == 37 ||
      prefix >= 90) {
    return 2;
  }
  if ((prefix >= 23 && prefix <= 25) || (prefix >= 40 && prefix <= 42) || prefix == 71) {
    return 3;
  }
  if ((prefix >= 31 && prefix <= 36) || prefix == 39 || prefix == 43 || prefix == 70 ||
      prefix == 72 || (prefix >= 80 && prefix <= 82)) {
    return 4;
  }
  return 0;
}

// The application identifiers GS1 defines, as ranges of equally long AIs (GS1's published table
// of AIs, 2024): a printed "(NN)" starts a field only for one of these.
struct AiRange {
  std::string_view first;
  std::string_view last;
};
constexpr AiRange kGs1Ais[] = {
    {"00", "02"},     {"10", "13"},     {"15", "17"},     {"20", "22"},     {"235", "235"},
    {"240", "243"},   {"250", "251"},   {"253", "255"},   {"30", "30"},     {"3100", "3105"},
    {"3110", "3115"}, {"3120", "3125"}, {"3130", "3135"}, {"3140", "3145"}, {"3150", "3155"},
    {"3160", "3165"}, {"3200", "3205"}, {"3210", "3215"}, {"3220", "3225"}, {"3230", "3235"},
    {"3240", "3245"}, {"3250", "3255"}, {"3260", "3265"}, {"3270", "3275"}, {"3280", "3285"},
    {"3290", "3295"}, {"3300", "3305"}, {"3310", "3315"}, {"3320", "3325"}, {"3330", "3335"},
    {"3340", "3345"}, {"3350", "3355"}, {"3360", "3365"}, {"3370", "3375"}, {"3400", "3405"},
    {"3410", "3415"}, {"3420", "3425"}, {"3430", "3435"}, {"3440", "3445"}, {"3450", "3455"},
    {"3460", "3465"}, {"3470", "3475"}, {"3480", "3485"}, {"3490", "3495"}, {"3500", "3505"},
    {"3510", "3515"}, {"3520", "3525"}, {"3530", "3535"}, {"3540", "3545"}, {"3550", "3555"},
    {"3560", "3565"}, {"3570", "3575"}, {"3600", "3605"}, {"3610", "3615"}, {"3620", "3625"},
    {"3630", "3635"}, {"3640", "3645"}, {"3650", "3655"}, {"3660", "3665"}, {"3670", "3675"},
    {"3680", "3685"}, {"3690", "3695"}, {"37", "37"},     {"3900", "3909"}, {"3910", "3919"},
    {"3920", "3929"}, {"3930", "3939"}, {"3940", "3943"}, {"3950", "3955"}, {"400", "403"},
    {"410", "417"},   {"420", "427"},   {"4300", "4326"}, {"4330", "4333"}, {"7001", "7011"},
    {"7020", "7023"}, {"7030", "7041"}, {"710", "716"},   {"7230", "7242"}, {"7250", "7259"},
    {"8001", "8014"}, {"8017", "8020"}, {"8026", "8026"}, {"8030", "8030"}, {"8110", "8112"},
    {"8200", "8200"}, {"90", "99"},
};

// The GS1 mod-10 check digit of the digits before it: weights 3 and 1 alternate leftwards
// from the digit next to it.
char CheckDigit(std::string_view digits) {
  int sum = 0;
  for (size_t i = 0; i < digits.size(); ++i) {
    sum += (digits[i] - '0') * ((digits.size() - i) % 2 == 1 ? 3 : 1);
  }
  return static_cast<char>('0' + (10 - sum % 10) % 10);
}

// The start of what stands where an application identifier should, for the error: up to the
// next separator or control character.
std::string Excerpt(std::string_view text) {
  constexpr size_t kMostCharacters = 12;
  size_t end = 0;
  for (size_t count = 0; end < text.size() && count < kMostCharacters; ++count) {
    if (SeparatorLength(text.substr(end)) > 0 || IsControl(static_cast<unsigned char>(text[end]))) {
      break;
    }
    end += CharacterLength(text.substr(end));
  }
  return end > 0 ? std::string(text.substr(0, end))
                 : SerialCharacterText(text.substr(0, CharacterLength(text)));
}

// The year of a YYMMDD date, by GS1's rule for the century: within 49 years back and 50 ahead
// of this year.
int FullYear(int yy) {
  const auto today = std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now());
  const int thisYear = static_cast<int>(std::chrono::year_month_day(today).year());
  const int century = thisYear - thisYear % 100;
  const int difference = yy - thisYear % 100;
  return century + yy + (difference >= 51 ? -100 : difference <= -50 ? 100 : 0);
}

int DaysInMonth(int year, int month) {
  return static_cast<int>(platform::DaysInMonth(year, static_cast<unsigned>(month)));
}

// A YYMMDD date of six digits: its month 01 to 12, its day within the month or 00 (the
// month's end, or no day).
std::string DateError(std::string_view field, std::string_view date) {
  const auto number = [&date](size_t at) { return (date[at] - '0') * 10 + (date[at + 1] - '0'); };
  const int month = number(2);
  const int day = number(4);
  if (month < 1 || month > 12) {
    return DateMonthText(field, date);
  }
  const int year = FullYear(number(0));
  if (day > DaysInMonth(year, month)) {
    return DateDayText(field, date, year, month, DaysInMonth(year, month));
  }
  return {};
}

SerialReading Refused(std::string_view error) {
  return {std::nullopt, std::string(error)};
}

SerialReading ReadPlainSerial(std::string_view text) {
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharacterLength(text.substr(i));
    const std::string_view character = text.substr(i, length);
    const unsigned char code = static_cast<unsigned char>(character[0]);
    if (character == " " || character == kIdeographicSpace || character == kNoBreakSpace ||
        (code >= '\t' && code <= '\r')) {
      return Refused(kSerialHasBlank);
    }
    if (IsControl(code)) {
      return Refused(SerialControlCharacterText(character));
    }
    if (code >= 0x80) {
      return Refused(SerialNotAsciiText(character));
    }
    i += length;
  }
  if (text.size() > kLongestPlainSerial) {
    return Refused(SerialTooLongText(text.size(), kLongestPlainSerial));
  }
  DeviceSerial device;
  device.serial = text;
  return {std::move(device), {}};
}

struct Gs1Fields {
  DeviceSerial device;
  std::array<bool, kFields.size()> seen{};
};

// Checks a field's value and puts it into the device; the error otherwise. A scanned text
// that lost a separator runs on into the next field, which shows as a text field too long.
std::string TakeField(size_t index, std::string_view value, bool scanned, Gs1Fields& fields) {
  const FieldKind& kind = kFields[index];
  const std::string field = BarcodeFieldText(kind.label, kind.ai);
  if (fields.seen[index]) {
    // The same field twice with the same value is one field (GS1 allows the repetition).
    return value == fields.device.*kind.member ? std::string() : AiTwiceText(field);
  }
  fields.seen[index] = true;
  if (value.empty()) {
    return FieldEmptyText(field);
  }
  if (kind.digits > 0) {
    if (value.size() != kind.digits || !AllDigits(value)) {
      return FieldDigitsText(field, kind.digits);
    }
    if (kind.ai == kGtinAi) {
      const char expected = CheckDigit(value.substr(0, value.size() - 1));
      if (value.back() != expected) {
        return GtinCheckDigitText(field, expected, value.back());
      }
    } else if (std::string error = DateError(field, value); !error.empty()) {
      return error;
    }
  } else {
    const size_t characters = CharacterCount(value);
    if (characters > kLongestGs1Text) {
      return FieldTooLongText(field, characters, kLongestGs1Text, scanned);
    }
    for (size_t i = 0; i < value.size();) {
      const size_t length = CharacterLength(value.substr(i));
      if (length > 1 || !IsGs1Character(value[i])) {
        return FieldCharacterText(field, value.substr(i, length));
      }
      i += length;
    }
  }
  fields.device.*kind.member = std::string(value);
  return {};
}

// The element string as a scanner sends it: AI, value, AI, value, ...; a text field ends at a
// separator, a fixed field after its digits.
std::string ReadScannedFields(std::string_view data, Gs1Fields& fields) {
  size_t position = 0;
  while (true) {
    // Some scanners send the leading FNC1 as a separator too; a fixed field may have one after.
    while (position < data.size() && SeparatorLength(data.substr(position)) > 0) {
      position += SeparatorLength(data.substr(position));
    }
    if (position == data.size()) {
      return {};
    }
    const std::string_view rest = data.substr(position);
    if (rest.size() < 2 || !IsDigit(rest[0]) || !IsDigit(rest[1])) {
      return NoAiText(Excerpt(rest));
    }
    const std::optional<size_t> index = FieldIndex(rest.substr(0, 2));
    if (!index) {
      const size_t length = AiLength(rest.substr(0, 2));
      if (length == 0) {
        return UnknownAiPrefixText(rest.substr(0, 2));
      }
      size_t digits = 2;
      while (digits < length && digits < rest.size() && IsDigit(rest[digits])) {
        ++digits;
      }
      return UnsupportedAiText(rest.substr(0, digits));
    }
    const size_t fixedDigits = kFields[*index].digits;
    size_t end = 2;
    while (end < rest.size() && SeparatorLength(rest.substr(end)) == 0 &&
           (fixedDigits == 0 || end < 2 + fixedDigits)) {
      ++end;
    }
    std::string error = TakeField(*index, rest.substr(2, end - 2), true, fields);
    if (!error.empty()) {
      return error;
    }
    position += end;
  }
}

// The length of the "(digits)" that text starts with, or 0.
size_t BracketedAiLength(std::string_view text) {
  if (text.empty() || text[0] != '(') {
    return 0;
  }
  size_t end = 1;
  while (end < text.size() && IsDigit(text[end])) {
    ++end;
  }
  return end > 1 && end < text.size() && text[end] == ')' ? end + 1 : 0;
}

// The length of the "(AI)" that text starts with, for an AI that GS1 defines; else 0.
size_t Gs1AiMarkLength(std::string_view text) {
  const size_t length = BracketedAiLength(text);
  return length > 0 && IsGs1Ai(text.substr(1, length - 2)) ? length : 0;
}

// The printed form, "(01)04012345678901(21)SN123". A fixed field's digits run to the next
// "(digits)"; a text field's value to the next "(AI)" of an AI that GS1 defines, as GS1 text
// may hold brackets: "(21)A(12345)" is the serial number A(12345), while "(21)A(90)B" is the
// serial A and a field (90) that this program does not read.
std::string ReadPrintedFields(std::string_view text, Gs1Fields& fields) {
  size_t position = 0;
  while (position < text.size()) {
    const size_t aiLength = BracketedAiLength(text.substr(position));
    const std::string_view ai = text.substr(position + 1, aiLength - 2);
    const std::optional<size_t> index = FieldIndex(ai);
    if (!index) {
      return UnsupportedAiText(ai);
    }
    const bool fixed = kFields[*index].digits > 0;
    const size_t begin = position + aiLength;
    size_t end = begin;
    while (end < text.size() &&
           (fixed ? BracketedAiLength(text.substr(end)) : Gs1AiMarkLength(text.substr(end))) == 0) {
      ++end;
    }
    // People type it with blanks between the parts; no value has any.
    std::string error = TakeField(*index, Trimmed(text.substr(begin, end - begin)), false, fields);
    if (!error.empty()) {
      return error;
    }
    position = end;
  }
  return {};
}

SerialReading ReadGs1(std::string_view text, bool printed) {
  Gs1Fields fields;
  std::string error = printed ? ReadPrintedFields(text, fields) : ReadScannedFields(text, fields);
  if (error.empty() && fields.device.serial.empty()) {
    error = kNoSerialInBarcode;
  }
  if (!error.empty()) {
    return Refused(error);
  }
  return {std::move(fields.device), {}, true};
}

// For an identifier no symbol we read sends: the one of the other case, when that is one.
std::string_view OtherCase(std::string_view identifier) {
  const char letter = identifier[1];
  const char other = static_cast<char>(letter >= 'a' ? letter - 'a' + 'A' : letter - 'A' + 'a');
  const auto sameBut = [&](std::string_view known) {
    return known[1] == other && known[2] == identifier[2];
  };
  for (const std::string_view known : kGs1Symbologies) {
    if (sameBut(known)) {
      return known;
    }
  }
  for (const std::string_view known : kPlainSymbologies) {
    if (sameBut(known)) {
      return known;
    }
  }
  return {};
}

// A UDI scanned without its symbology identifier and with its separators lost, as scanners
// in keyboard mode send by default: a GTIN with a right check digit and one of our fields
// after it. Taken for a plain serial, its digits would go into the record as the serial.
bool LooksLikeUdi(std::string_view text) {
  constexpr size_t kAiAndGtin = 2 + kGtinDigits;
  return text.size() > kAiAndGtin + 2 && text.starts_with(kGtinAi) &&
         AllDigits(text.substr(2, kGtinDigits)) &&
         CheckDigit(text.substr(2, kGtinDigits - 1)) == text[kAiAndGtin - 1] &&
         FieldIndex(text.substr(kAiAndGtin, 2)).has_value();
}

}  // namespace

SerialReading ReadDeviceSerial(std::string_view text) {
  text = Trimmed(text);
  if (text.empty()) {
    return {};
  }
  if (text.size() > kLongestScan) {
    const size_t characters =
        static_cast<size_t>(std::count_if(text.begin(), text.end(), [](char c) {
          return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
        }));
    if (characters > kLongestScan) {
      return Refused(ScanTooLongText(characters, kLongestScan));
    }
  }
  if (text.size() >= 3 && text[0] == ']' && IsAsciiLetter(text[1]) && IsDigit(text[2])) {
    // Symbology identifiers are case-sensitive: ]c1 is not GS1-128's ]C1.
    const std::string_view identifier = text.substr(0, 3);
    const std::string_view data = text.substr(3);
    if (IsKnown(identifier, kGs1Symbologies)) {
      return ReadGs1(data, false);
    }
    if (IsKnown(identifier, kProductCodeSymbologies)) {
      return Refused(kProductCodeNotLabel);
    }
    if (!IsKnown(identifier, kPlainSymbologies)) {
      return Refused(UnknownSymbologyText(identifier, OtherCase(identifier)));
    }
    // A plain symbology: the identifier is no part of the serial.
    return data.empty() ? Refused(kBarcodeEmpty) : ReadPlainSerial(data);
  }
  if (BracketedAiLength(text) > 0) {
    return ReadGs1(text, true);
  }
  if (text.find(kGroupSeparator) != std::string_view::npos ||
      text.find(kVisibleGroupSeparator) != std::string_view::npos || LooksLikeUdi(text)) {
    return ReadGs1(text, false);
  }
  return ReadPlainSerial(text);
}

bool IsReadAi(std::string_view ai) {
  return FieldIndex(ai).has_value();
}

bool IsGs1Ai(std::string_view digits) {
  if (digits.size() < 2 || digits.size() > 4 || !AllDigits(digits)) {
    return false;
  }
  return std::any_of(std::begin(kGs1Ais), std::end(kGs1Ais), [digits](const AiRange& range) {
    return digits.size() == range.first.size() && digits >= range.first && digits <= range.last;
  });
}

bool IsLotNumber(std::string_view text) {
  return !text.empty() && text.size() <= kLongestGs1Text &&
         std::all_of(text.begin(), text.end(), IsGs1Character);
}

std::optional<std::string> Gtin14(std::string_view digits) {
  digits = Trimmed(digits);
  const size_t size = digits.size();
  if ((size != 8 && size != 12 && size != 13 && size != kGtinDigits) || !AllDigits(digits) ||
      CheckDigit(digits.substr(0, size - 1)) != digits.back()) {
    return std::nullopt;
  }
  return std::string(kGtinDigits - size, '0') + std::string(digits);
}

std::string DateText(std::string_view yymmdd) {
  if (yymmdd.size() != kDateDigits || !AllDigits(yymmdd)) {
    return std::string(yymmdd);
  }
  std::string text = std::to_string(FullYear((yymmdd[0] - '0') * 10 + (yymmdd[1] - '0')));
  text.append("-").append(yymmdd.substr(2, 2));
  if (yymmdd.substr(4) != "00") {
    text.append("-").append(yymmdd.substr(4, 2));
  }
  return text;
}

bool HasField(const DeviceSerial& device, std::string_view ai) {
  const std::optional<size_t> index = FieldIndex(ai);
  return index && !(device.*kFields[*index].member).empty();
}

std::string FieldName(std::string_view ai) {
  const std::optional<size_t> index = FieldIndex(ai);
  return index ? BarcodeFieldText(kFields[*index].label, ai) : std::string(ai);
}

std::string DescribeDevice(const DeviceSerial& device, std::string_view gap) {
  std::string text;
  const auto add = [&text, gap](std::string_view label, const std::string& value) {
    if (value.empty()) {
      return;
    }
    if (!text.empty()) {
      text += "  ";
    }
    text.append(label).append(gap).append(value);
  };
  add(kSerialLabel, device.serial);
  add(kGtinLabel, device.gtin);
  add(kLotLabel, device.lot);
  add(kProducedOnLabel, device.producedOn.empty() ? "" : DateText(device.producedOn));
  add(kExpiresOnLabel, device.expiresOn.empty() ? "" : DateText(device.expiresOn));
  return text;
}

}  // namespace q73::programming
