// The serial number as typed or scanned: each text with the device it reads as, or the error.
#include "programming/device_serial.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "programming/label_rules.h"
#include "programming/settings.h"
#include "programming/texts.h"

namespace q73::programming {
namespace {

const std::string kGs = "\x1D";
// U+241D, the visible picture of that character. The cases expect it to divide fields just as kGs
// does. It takes three bytes in UTF-8, so it has to be a string and cannot be compared with one
// char.
const std::string kShownGs = "␝";
// Its check digit is 1.
const std::string kGtin = "04012345678901";
// AI 01 with its 14 digits. The length is fixed, so the next AI can follow directly: in kGtinField
// + "21SN123" the value ends after 14 digits and 21 starts the next field.
const std::string kGtinField = "01" + kGtin;

// Takes the fields in the order serial, GTIN, lot, production date, expiry date, with dates as
// YYMMDD. What a case leaves out is an empty string, so the comparison also fails when the reader
// fills a field that the text does not have.
DeviceSerial Device(std::string serial, std::string gtin = "", std::string lot = "",
                    std::string producedOn = "", std::string expiresOn = "") {
  return {std::move(serial), std::move(gtin), std::move(lot), std::move(producedOn),
          std::move(expiresOn)};
}

struct Case {
  std::string what;
  std::string text;
  std::optional<DeviceSerial> device;
  std::string error;  // when there is no device
};

Case Reads(std::string what, std::string text, DeviceSerial device) {
  return {std::move(what), std::move(text), std::move(device), ""};
}
Case Refuses(std::string what, std::string text, std::string error) {
  return {std::move(what), std::move(text), std::nullopt, std::move(error)};
}
// No serial number, and no error either.
Case Nothing(std::string what, std::string text) {
  return {std::move(what), std::move(text), std::nullopt, ""};
}

// Reads each text without label rules and compares both halves of the result, so a device with an
// error beside it fails as well. EXPECT rather than ASSERT lets the rows after a failing one still
// run.
void ExpectCases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what + ": " + c.text);
    const SerialReading reading = ReadDeviceSerial(c.text);
    EXPECT_EQ(reading.device, c.device);
    EXPECT_EQ(reading.error, c.error);
  }
}

// Two limits apply. Up to 40 characters can be a plain serial; 41 to 200 are refused as too long
// for one; from 201 on the text is longer than any label and gets another reason. Blanks, tabs and
// line ends go from both ends but are refused in the middle.
TEST(DeviceSerial, PlainSerialNumbers) {
  // Round brackets matter: with braces the 40 would be taken as a character code and give the two
  // characters "(Z".
  const std::string forty(40, 'Z');
  ExpectCases({
      Reads("shortest", "7", Device("7")),
      Reads("longest", forty, Device(forty)),
      Reads("symbols are data without a GS1 mark", "SN-7/a^b(1)", Device("SN-7/a^b(1)")),
      Reads("a scanner's Enter and a pasted blank go", " \tSN123\r\n", Device("SN123")),
      Refuses("one too long", forty + "Z", SerialTooLongText(41, 40)),
      Refuses("200 characters could be a label's", std::string(200, 'Z'),
              SerialTooLongText(200, 40)),
      Refuses("longer than any label: not read at all", std::string(201, 'Z'),
              ScanTooLongText(201, 200)),
      Refuses(
          "counted in characters, not bytes",
          [] {
            std::string text;
            // This character takes three bytes in UTF-8, so the text is 603 bytes long while the
            // expected reason says 201.
            for (int i = 0; i < 201; ++i) {
              text += "序";
            }
            return text;
          }(),
          ScanTooLongText(201, 200)),
      Refuses("a blank inside", "SN 123", "序列号中间不能有空格或换行"),
      Refuses("a tab inside", "SN\t123", std::string(kSerialHasBlank)),
      Refuses("an input method's blank", "SN　123", std::string(kSerialHasBlank)),
      Refuses("a control character", "SN\x1B[123", "序列号里有看不见的控制字符 0x1B"),
      Refuses("a delete", "SN\x7F", SerialControlCharacterText("\x7F")),
      Refuses("full-width digits", "SN１２３",
              "序列号只能用英文字母、数字和英文符号,不能有 \"１\""),
      Refuses("a Chinese character", "序列号1", SerialNotAsciiText("序")),
      Refuses("a byte of another encoding", "SN\xB2\xE2", SerialNotAsciiText("\xB2")),
  });
}

// The third possible result: neither a device nor an error. A caller that looks only at error
// would take this for a serial that was read, so it has to look at device as well.
TEST(DeviceSerial, EmptyTextIsNoSerialAndNoError) {
  ExpectCases({
      Nothing("empty", ""),
      Nothing("blanks", "  "),
      Nothing("a scanner's Enter alone", "\r\n"),
      Nothing("blanks, a tab and Enter", " \t \r\n"),
  });
}

// The identifier is "]", a letter and a digit, and is taken off before the serial is judged: "]Q1"
// with 40 digits is 43 characters long and still within the limit of 40.
TEST(DeviceSerial, OtherSymbologiesIdentifierIsNoPartOfTheSerial) {
  ExpectCases({
      Reads("DataMatrix, not GS1", "]d1SN123", Device("SN123")),
      Reads("Code 128, not GS1", "]C0AB-9", Device("AB-9")),
      Reads("QR Code, not GS1", "]Q1" + std::string(40, '8'), Device(std::string(40, '8'))),
      // Read as a plain serial, so its separator is a control character there.
      Refuses("GS1 data behind a plain identifier", "]d1" + kGtinField + "21SN" + kGs + "10L",
              SerialControlCharacterText(kGs)),
      Refuses("nothing after it", "]Q1", std::string(kBarcodeEmpty)),
  });
}

// An identifier such as ]d2 says that the text is GS1 data. Without one, the rows count on a
// separator in the text or on a GTIN field at its start whose check digit is right; with a wrong
// digit the same 23 characters are a plain serial.
TEST(DeviceSerial, Gs1AsScannersSendIt) {
  // The DataBar row divides as 17 271231, 01 09506000134352, 11 250301 and 21 S/N-1: three fixed
  // fields that need no separator, then the serial up to the end of the text. A separator after a
  // fixed field, or at either end of the data, is accepted and adds no field.
  ExpectCases({
      Reads("DataMatrix, GS", "]d2" + kGtinField + "21SN123" + kGs + "10LOT7",
            Device("SN123", kGtin, "LOT7")),
      Reads("QR Code, ^ for GS", "]Q3" + kGtinField + "10LOT7^21SN123",
            Device("SN123", kGtin, "LOT7")),
      Reads("GS1-128, the window's ␝", "]C110LOT7" + kShownGs + kGtinField + "21SN123",
            Device("SN123", kGtin, "LOT7")),
      Reads("DataBar, fixed fields in any order, no separators",
            "]e01727123101095060001343521125030121S/N-1",
            Device("S/N-1", "09506000134352", "", "250301", "271231")),
      Reads("a separator after each fixed field",
            "]d211250301" + kGs + kGtinField + kGs + "21SN123" + kGs,
            Device("SN123", kGtin, "", "250301")),
      Reads("a leading separator for FNC1", "]d2" + kGs + kGtinField + "21SN123",
            Device("SN123", kGtin)),
      Reads("a serial only", "]d221SN123", Device("SN123")),
      Reads("the longest serial and lot",
            "]d221" + std::string(20, 's') + kGs + "10" + std::string(20, 'l'),
            Device(std::string(20, 's'), "", std::string(20, 'l'))),
      Reads("no identifier, a GS", kGtinField + "21SN123" + kGs + "10LOT7",
            Device("SN123", kGtin, "LOT7")),
      Reads("no identifier, a typed ␝", "21SN123" + kShownGs + "10LOT7" + kShownGs,
            Device("SN123", "", "LOT7")),
      // A scanner without identifier that drops GS: still a UDI, never a serial of its digits.
      Reads("no identifier, no separator, a GTIN first", kGtinField + "1727123121SN123",
            Device("SN123", kGtin, "", "", "271231")),
      Reads("a GTIN's digits with a wrong check digit are a plain serial",
            "0104012345678902"
            "21SN123",
            Device("010401234567890221SN123")),
      Reads("day 00 is the month's end",
            "]d211250200"
            "21A",
            Device("A", "", "", "250200")),
  });
}

// Here the brackets mark where a field starts, so the lot can follow the serial without a
// separator. Blanks around AIs and values go. In "(21) SN(A)" the second pair of brackets belongs
// to the serial, because A is no AI.
TEST(DeviceSerial, Gs1InPrintedForm) {
  ExpectCases({
      Reads("as on the label", "(01)" + kGtin + "(21)SN123(10)LOT7",
            Device("SN123", kGtin, "LOT7")),
      Reads("typed with blanks", " (17) 271231 (01) 04012345678901 (11) 250301 (21) SN(A) ",
            Device("SN(A)", kGtin, "", "250301", "271231")),
  });
}

// One bad field refuses the whole text, even when the serial could be read: "(21)A(17)271301" has
// the serial A, yet month 13 leaves no device.
TEST(DeviceSerial, Gs1Refused) {
  const std::string serial21(21, 's');
  // In the row of the lost separator, SN1234567890123 has 15 characters and 10LOT2024A has 10, so
  // the serial seems to have 25. Above 20 in a scan, the reason adds that the scanner may have
  // dropped GS. The printed form has no separators to lose, so its reason goes without that hint.
  ExpectCases({
      Refuses("no (21)", "]d2" + kGtinField + "10LOT7", "条码里没有序列号(21)"),
      Refuses("no (21), printed", "(01)" + kGtin + "(17)271231", "条码里没有序列号(21)"),
      Refuses("only an identifier", "]d2", "条码里没有序列号(21)"),
      Refuses("wrong check digit",
              "]d20104012345678902"
              "21SN123",
              "GTIN(01)的校验位不对:最后一位应为 1,条码里是 2"),
      Refuses("wrong check digit, printed", "(01)09506000134353(21)SN123",
              GtinCheckDigitText("GTIN(01)", '2', '3')),
      Refuses("GTIN cut short by a separator", "]d201040123456789" + kGs + "21SN123",
              FieldDigitsText("GTIN(01)", 14)),
      Refuses("GTIN with a letter", "(01)0401234567890A(21)SN123", FieldDigitsText("GTIN(01)", 14)),
      Refuses("unknown AI of three digits", "]d2" + kGtinField + "240ABC" + kGs + "21SN123",
              "条码里有本程序不读的应用标识符(240)"),
      Refuses("unknown AI of four digits", "]d221SN" + kGs + "3103000123",
              UnsupportedAiText("3103")),
      Refuses("unknown AI cut short at the end", "]d221SN" + kGs + "70", UnsupportedAiText("70")),
      Refuses("two digits that begin no AI", "]d221SN" + kGs + "55XY", UnknownAiPrefixText("55")),
      Refuses("unknown AI, printed", "(01)" + kGtin + "(240)ABC(21)SN123",
              UnsupportedAiText("240")),
      Refuses("unknown AI, printed, after a fixed field", "(17)271231(7003)2501011230(21)A",
              UnsupportedAiText("7003")),
      Refuses("no AI where one should start", "]d2AB-12", NoAiText("AB-12")),
      Refuses("(21) twice, other values", "]d221SN1" + kGs + "21SN2", "条码里有两个序列号(21)"),
      Refuses(
          "GS lost",
          "]d2" + kGtinField +
              "21SN1234567890123"
              "10LOT2024A",
          "序列号(21)有 25 个字符,最多 20 个;扫描枪可能丢掉了分隔符 GS,后面的数据接在了这一项里"),
      Refuses("GS lost into the lot", "]d2" + kGtinField + "10LOT2024A21SN1234567890123",
              FieldTooLongText("批号(10)", 25, 20, true)),
      Refuses("(21) of 21 characters", "]d221" + serial21,
              FieldTooLongText("序列号(21)", 21, 20, true)),
      Refuses("(21) of 21 characters, printed", "(21)" + serial21,
              "序列号(21)有 21 个字符,最多 20 个"),
      Refuses("empty (21)", "]d2" + kGtinField + "21" + kGs + "10LOT7", "序列号(21)是空的"),
      Refuses("empty (10), printed", "(10)(21)SN123", FieldEmptyText("批号(10)")),
      Refuses("empty (17) at the end", "]d221SN" + kGs + "17", FieldEmptyText("失效日期(17)")),
      Refuses("a character GS1 does not have", "(21)SN#1",
              "序列号(21)里有 GS1 条码不允许的字符 \"#\""),
      Refuses("a blank inside a value", "]d221SN 1", FieldCharacterText("序列号(21)", " ")),
      Refuses("a Chinese character", "]d210批号" + kGs + "21SN1",
              FieldCharacterText("批号(10)", "批")),
      Refuses("month 13", "(21)A(17)271301", "失效日期(17) 271301 的月份不对(应为 01 到 12)"),
      Refuses("month 00", "]d21125000121A", DateMonthText("生产日期(11)", "250001")),
      Refuses("day 32", "(11)250132(21)A", DateDayText("生产日期(11)", "250132", 2025, 1, 31)),
      Refuses("five-digit date", "]d21125030" + kGs + "21A", FieldDigitsText("生产日期(11)", 6)),
  });
}

// GS1's dates: a date's day within its month (00 stands for the month's end or
// no day), February 29 only in a leap year; the year's century within 49 years back and 50
// ahead of this one.
TEST(DeviceSerial, Gs1DatesByTheirMonthAndLeapYears) {
  // The serial A is there because a text without (21) is refused for that, whatever its date.
  const auto date = [](const std::string& yymmdd) { return "(17)" + yymmdd + "(21)A"; };
  // The expected reason holds the year in four digits and the days of that month, so these rows
  // check the century and the month's length too: 250230 must give 2025, month 2 and 28 days.
  const auto day = [](const std::string& yymmdd, int year, int month, int days) {
    return DateDayText("失效日期(17)", yymmdd, year, month, days);
  };
  // 28 and 00 are leap years as 2028, divisible by 4, and 2000, divisible by 400; read as 1900,
  // the row 000229 would be refused. Day 00 is taken and kept as written, while month 00 is
  // refused.
  ExpectCases({
      Reads("January 31", date("270131"), Device("A", "", "", "", "270131")),
      Reads("day 00", date("270200"), Device("A", "", "", "", "270200")),
      Reads("February 29 of a leap year", date("280229"), Device("A", "", "", "", "280229")),
      Reads("February 29 of 2000", date("000229"), Device("A", "", "", "", "000229")),
      Reads("April 30", date("260430"), Device("A", "", "", "", "260430")),
      Reads("December 31", date("261231"), Device("A", "", "", "", "261231")),
      Refuses("February 30", date("250230"), day("250230", 2025, 2, 28)),
      Refuses("February 29 of 2025", date("250229"), day("250229", 2025, 2, 28)),
      Refuses("February 30 of a leap year", date("280230"), day("280230", 2028, 2, 29)),
      Refuses("April 31", date("260431"), day("260431", 2026, 4, 30)),
      Refuses("June 31", date("260631"), day("260631", 2026, 6, 30)),
      Refuses("September 31", date("260931"), day("260931", 2026, 9, 30)),
      Refuses("November 31", date("261131"), day("261131", 2026, 11, 30)),
      Refuses("day 99", date("260199"), day("260199", 2026, 1, 31)),
      Refuses("month 00", date("260001"), DateMonthText("失效日期(17)", "260001")),
      Refuses("production date too", "]d21125022921A",
              DateDayText("生产日期(11)", "250229", 2025, 2, 28)),
  });
}

// In the printed form "(NN)" starts a field only for an AI this program reads: in a text field
// other brackets are data, as GS1 text may hold them.
// In the printed form "(NN)" starts a field for every AI that GS1 defines, read here or not, as a
// scan of the same label would have it; brackets around anything else are the value's.
TEST(DeviceSerial, Gs1PrintedFormStartsAFieldAtEveryAiGs1Defines) {
  // "(21)A(23)(7100)(12345)" stays one serial, as none of the three numbers is an AI, whereas
  // (7003) is one and ends the serial. Brackets kept in a value count towards its length: SN,
  // (12345), 67890 and ABCDEFG are 2 + 7 + 5 + 7 = 21 characters, one too many.
  ExpectCases({
      Reads("a bracketed number in the serial", "(01)" + kGtin + "(21)A(12345)",
            Device("A(12345)", kGtin)),
      Reads("a serial that starts with one", "(21)(9)A", Device("(9)A")),
      Refuses("an AI not read here in the lot", "(10)L(240)1(21)S", UnsupportedAiText("240")),
      Refuses("a label with (90) typed by hand", "(21)H4X4+d(90)g(01)" + kGtin,
              UnsupportedAiText("90")),
      Reads("no AI GS1 defines", "(21)A(23)(7100)(12345)", Device("A(23)(7100)(12345)")),
      Reads("a field after it still starts", "(21)A(1)(10)L", Device("A(1)", "", "L")),
      Refuses("a four-digit AI", "(21)SN(7003)2501011230XYZ", UnsupportedAiText("7003")),
      Refuses("too long with its brackets", "(21)SN(12345)67890ABCDEFG",
              FieldTooLongText("序列号(21)", 21, 20, false)),
      Refuses("an unknown AI first", "(240)ABC(21)SN", UnsupportedAiText("240")),
  });
}

// Symbology identifiers (ISO/IEC 15424) are case-sensitive; one no symbol we read sends is
// named in the reason, with the one it likely meant.
TEST(DeviceSerial, SymbologyIdentifiersAreCaseSensitive) {
  // The second argument of UnknownSymbologyText is the identifier to suggest, or empty where there
  // is none, as for ]X9. ]E0 and ]E4 are recognised but carry a product code without a serial, so
  // they have a reason of their own.
  ExpectCases({
      Refuses("GS1-128 in the wrong case", "]c1" + kGtinField + "21SN1",
              UnknownSymbologyText("]c1", "]C1")),
      Refuses("GS1 DataMatrix in the wrong case", "]D2" + kGtinField + "21SN1" + kGs + "10L",
              "条码的符号标识 ]D2 本程序不认识(大小写有区别),扫描枪应发送 ]d2"),
      Refuses("QR Code in the wrong case", "]q1SN1", UnknownSymbologyText("]q1", "]Q1")),
      Refuses("EAN-13: the box's product code, no device's label", "]E04012345678901",
              std::string(kProductCodeNotLabel)),
      Refuses("EAN-8", "]E440123455", std::string(kProductCodeNotLabel)),
      Refuses("an identifier nothing reads", "]X9SN1", UnknownSymbologyText("]X9", "")),
      Reads("Code 39", "]A0SN-1", Device("SN-1")),
      Reads("Aztec", "]z0SN1", Device("SN1")),
  });
}

// The same AI twice with the same value is one field; with different values it is refused. A
// leading GS (FNC1 in the first position) is no field.
TEST(DeviceSerial, RepeatedAisAndALeadingGroupSeparator) {
  // Equal values are merged even with another field between them, as the second (01) after the
  // serial shows. Fixed fields need no separator, so 17 271231 17 271231 21 A is two dates and a
  // serial. One digit of difference refuses the text.
  ExpectCases({
      Reads("(21) twice, the same", "]d221SN1" + kGs + "21SN1", Device("SN1")),
      Reads("(01) twice, the same, printed", "(01)" + kGtin + "(21)A(01)" + kGtin,
            Device("A", kGtin)),
      Reads("(17) twice, the same",
            "]d21727123117271231"
            "21A",
            Device("A", "", "", "", "271231")),
      Refuses("(17) twice, other values",
              "]d21727123117271230"
              "21A",
              AiTwiceText("失效日期(17)")),
      Reads("a leading GS, no identifier", kGs + kGtinField + "21SN1", Device("SN1", kGtin)),
      Reads("a leading ␝", kShownGs + "21SN1" + kShownGs + "10L", Device("SN1", "", "L")),
  });
}

// The rules from LabelRulesOf add three demands to those on any text: each AI of udiAis is there,
// the GTIN is one of gtins, and the serial matches serialPattern.
TEST(LabelRules, TheProductsLabelsAsQ73FitIniDescribesThem) {
  Settings settings;
  settings.serialPattern = "^[A-Z]{3}[0-9]{3}$";
  // With this list set, a bare serial is refused even if it matches the pattern, as ABC123 does.
  settings.udiAis = {"01", "21", "10"};
  settings.gtins = {kGtin, "09506000134352"};
  const LabelRules rules = LabelRulesOf(settings);
  EXPECT_EQ(rules.patternProblem, "");
  const std::string fields = "GTIN(01)、序列号(21)、批号(10)";
  struct Rule {
    std::string what;
    std::string text;
    std::string error;  // Empty: read.
  };
  // In "21ABC12310LOT7" the serial seems to be ABC12310LOT7, 12 characters and so within the limit
  // of 20. The missing lot gives the loss away, and its AI and value are found inside the serial.
  // That serial does not match the pattern either, so the expected reason also fixes the order:
  // missing fields come before the pattern.
  const Rule cases[] = {
      {"a whole label", "]d2" + kGtinField + "21ABC123" + kGs + "10LOT7", ""},
      {"the printed form typed by hand from a damaged label", "(01)" + kGtin + "(21)ABC123(10)L",
       ""},
      // The label's shape holds for every text: a serial number alone, or the tail of a scan
      // cut in two, is no label.
      {"a serial number alone", "ABC123", NotWholeLabelText("ABC123", fields)},
      {"the tail of a scan", "QF260409", NotWholeLabelText("QF260409", fields)},
      // A scanner that dropped GS: the lot ran on into the serial number, and the reason says so.
      {"GS lost", "]d2" + kGtinField + "21ABC12310LOT7",
       "标签上没有批号(10):扫描枪可能丢掉了分隔符 GS(序列号(21)里接着 10LOT7)"},
      {"GS lost, no identifier", kGtinField + "21ABC12310LOT7",
       AiGluedText("批号(10)", "序列号(21)", "10LOT7")},
      // A label that simply has no lot: no word of GS.
      {"no lot on the label", "]d2" + kGtinField + "21ABC123", "标签上没有批号(10)"},
      {"no GTIN", "(21)ABC123(10)L", AiMissingText("GTIN(01)")},
      {"another product of this station", "(01)09506000134352(21)ABC123(10)L", ""},
      {"another product's label", "(01)00012345600012(21)ABC123(10)L",
       "这不是本工位的产品:标签的 GTIN 是 00012345600012,本工位烧录 GTIN 04012345678901、"
       "09506000134352"},
      {"not the maker's form", "(01)" + kGtin + "(21)ABC1234(10)L",
       "序列号 ABC1234 不符合 Q73_Fit.ini 中的 serial_pattern ^[A-Z]{3}[0-9]{3}$"},
      {"the whole serial must match", "(01)" + kGtin + "(21)xABC123(10)L",
       SerialPatternMismatchText("xABC123", "^[A-Z]{3}[0-9]{3}$")},
      {"what cannot be read at all says why", "AB C", std::string(kSerialHasBlank)},
      {"longer than any label: refused before the pattern runs", std::string(100000, 'A'),
       ScanTooLongText(100000, 200)},
  };
  // A row without a reason needs a device, and one with a reason must have none.
  for (const Rule& c : cases) {
    const SerialReading reading = ReadDeviceSerial(c.text, rules);
    EXPECT_EQ(reading.error, c.error) << c.what;
    EXPECT_EQ(reading.device.has_value(), c.error.empty()) << c.what;
  }
  // Without udi_ais a serial number typed by hand is taken, against the pattern; without a ^
  // and $, the pattern is still the whole serial number's.
  settings.udiAis.clear();
  // Nothing anchors this pattern. A search would find ABC123 within XABC123 and accept it, so the
  // refusal expected next holds only when the pattern is matched against the whole serial.
  settings.serialPattern = "[A-Z]{3}[0-9]{3}";
  EXPECT_FALSE(ReadDeviceSerial("XABC123", LabelRulesOf(settings)).device);
  EXPECT_TRUE(ReadDeviceSerial("ABC123", LabelRulesOf(settings)).device);

  // A pattern that is no regular expression: nothing is taken until it is mended.
  settings.serialPattern = "[A-Z";
  // The bracket in the pattern is never closed. LabelRulesOf has to return rules all the same,
  // with the trouble noted in patternProblem, as nothing here catches an exception.
  const LabelRules broken = LabelRulesOf(settings);
  // rfind with position 0 tries the words at the start only, so 0 means the message begins with
  // them. What follows the last bracket is not compared.
  EXPECT_EQ(
      broken.patternProblem.rfind("Q73_Fit.ini 中的 serial_pattern [A-Z 不是有效的正则表达式(", 0),
      0u)
      << broken.patternProblem;
  // ABC123 was accepted under the pattern before; now the pattern's problem is the reason to
  // refuse it.
  EXPECT_EQ(ReadDeviceSerial("ABC123", broken).error, broken.patternProblem);
  EXPECT_EQ(ReadDeviceSerial("", broken).error, "") << "no serial: the rule decides";
}

// gtin=, start_key= and sounds= as an administrator writes them; what cannot be read is named.
TEST(LabelRules, TheStationsProductsStartKeyAndSoundsInQ73FitIni) {
  // Commas and blanks both divide the GTINs, and each one is judged alone: 4012345678901 is padded
  // to 14 digits, 0401234567890 has 13 digits but ends in 0 where 3 would be right, and 12345 has
  // no GTIN's length. The good ones keep their order; the bad ones go to malformed.
  const Settings settings = ParseSettings(
      "gtin = 4012345678901, 09506000134352 0401234567890 12345\r\n"
      "start_key = f12\r\nsounds = off\r\n");
  EXPECT_EQ(settings.gtins, (std::vector<std::string>{kGtin, "09506000134352"}));
  EXPECT_EQ(settings.malformed, (std::vector<std::string>{"gtin=0401234567890", "gtin=12345"}));
  EXPECT_EQ(settings.startKey, 12);
  EXPECT_FALSE(settings.sounds);
  // Each text holds two bad values, start_key and sounds, hence the count of 2 below. A start key
  // that cannot be read becomes 0, and sounds stay on.
  for (const char* key : {"F1", "F13", "F0", "F02", "Enter", "12"}) {
    const Settings wrong = ParseSettings(std::string("start_key=") + key + "\nsounds=loud\n");
    EXPECT_EQ(wrong.startKey, 0) << key;
    EXPECT_TRUE(wrong.sounds) << "a sound too many is safer than a failure unheard";
    EXPECT_EQ(wrong.malformed.size(), 2u) << key;
  }
  // Written from the parsed values, not from the file's text: the first GTIN appears with 14
  // digits, and f12 as F12.
  EXPECT_EQ(LabelRulesText(settings),
            "标签规则:serial=optional  udi_ais=(无)  serial_pattern=(无)  gtin=04012345678901 "
            "09506000134352  start_key=F12  sounds=off");
}

// The AIs that GS1 defines, against its table's edges; GTINs as people write them.
TEST(DeviceSerial, KnowsTheAisGs1DefinesAndGtinsInTheirForms) {
  // Many of these lie at the edge of a range: the last digit of 3105 gives the decimal places and
  // may go up to 5, so 3106 is in the list below. An AI counts whether or not this program reads
  // it, which the printed form relies on to end a field.
  for (const char* ai :
       {"00", "02",   "10",   "17",   "21",   "22",  "235",  "240",  "3100", "3105", "3695",
        "37", "3955", "4300", "4333", "7003", "710", "7240", "8200", "90",   "99"}) {
    EXPECT_TRUE(IsGs1Ai(ai)) << ai;
  }
  // Gaps in the table, numbers just past a range, and texts of the wrong length or with a letter.
  // 8111x checks that an AI is not recognised by its beginning alone.
  for (const char* ai : {"03", "14", "18", "23", "236", "244", "3106", "3696", "38", "3956", "4334",
                         "7100", "8111x", "1", "12345", "A1"}) {
    EXPECT_FALSE(IsGs1Ai(ai)) << ai;
  }
  // Shorter forms get zeros in front up to 14 digits. The check digit stays right because its
  // weights count from the right end: 96385074 becomes 00000096385074.
  EXPECT_EQ(Gtin14("4012345678901"), kGtin);  // GTIN-13, as on the box
  EXPECT_EQ(Gtin14(" 04012345678901 "), kGtin);
  EXPECT_EQ(Gtin14("96385074"), "00000096385074");    // GTIN-8
  EXPECT_EQ(Gtin14("04012345678902"), std::nullopt);  // a wrong check digit
  EXPECT_EQ(Gtin14("040123456789012"), std::nullopt);
}

TEST(DeviceSerial, DescribesThePartsThatAreThere) {
  // An empty part takes its label with it, so no gap shows where the GTIN is missing.
  EXPECT_EQ(DescribeDevice(Device("SN123", kGtin, "LOT7")),
            "序列号 SN123  GTIN 04012345678901  批号 LOT7");
  // Dates as people read them; day 00 is the month's end, shown as the month.
  EXPECT_EQ(DescribeDevice(Device("SN123", "", "", "250301", "271200")),
            "序列号 SN123  生产日期 2025-03-01  失效日期 2027-12");
  EXPECT_EQ(DescribeDevice(Device("A1")), "序列号 A1");
}

}  // namespace
}  // namespace q73::programming
