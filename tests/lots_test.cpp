/*
 * Follows production lots from the actions written to the lots file to the decision whether a
 * device may be burnt. OpenLot, RaiseLot and CloseLot each append a chained and signed line,
 * ReadLots replays the lines into a LotsBook, and CheckLotBeforeBurn weighs that book and the burn
 * records in the same folder against one device and one HEX file. The tests share a fixture that
 * gives each its own folder. They cover the replay, damaged or planted lines, refused actions, and
 * the count of devices against a lot's target.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/signing_key.h"
#include "platform/system_identity.h"
#include "programming/lot_checks.h"
#include "programming/lot_orders.h"
#include "programming/texts.h"
#include "record/lots_file.h"
#include "record/record_file.h"
#include "record/station_key.h"
#include "record/texts.h"
#include "report/lot_counts.h"
#include "tests/test_support.h"

namespace q73 {
namespace {

using programming::DeviceSerial;
using record::LotsBook;

// Both check digits hold. Weighted 3, 1, 3 and so on from the left, the first thirteen digits here
// sum to 89, so the last is 1; the other GTIN sums to 92 and ends in 8.
constexpr std::string_view kGtin = "04012345678901";
constexpr std::string_view kOtherGtin = "04012345678918";

// Googletest builds a new fixture for each test, so no lots, burns or settings pass from one to
// the next.
class LotsTest : public ::testing::Test {
 protected:
  // Set in the constructor's body, when both members exist, because the value is a path inside
  // folder.
  LotsTest() { environment.Set("XDG_DATA_HOME", folder.Path("data")); }
  // Ends in a separator, which Burn relies on when it appends a bare file name.
  std::string Folder() const { return folder.Path("records") + platform::kPathSeparator; }
  std::string Lots() const { return record::LotsPath(Folder()); }
  // Reads the file anew on each call, so a book taken before an action does not show that action.
  LotsBook Book() const { return record::ReadLots(Folder()); }
  // The target is text, as an operator types it, so that the tests can also pass what is not a
  // number.
  record::LotAppend Open(const std::string& lot, std::string_view gtin = kGtin,
                         const std::string& target = "3", const std::string& hex = "") {
    return programming::OpenLot(Folder(), {lot, std::string(gtin), target, hex, "op-7"});
  }
  // A valid HEX file of one data record; its bytes differ by value.
  std::string Hex(const std::string& name, int value) const {
    const std::string path = folder.Path(name);
    char line[64];
    // One data byte at address 0. The checksum brings the sum of the record's bytes to a multiple
    // of 256: for 0x42 it is 0x100 - 1 - 0x42 = 0xBD, giving ":0100000042BD". The mask keeps it to
    // two digits, and value must lie within 0 to 255 for the same reason.
    std::snprintf(line, sizeof line, ":01000000%02X%02X\r\n", value, (0x100 - 1 - value) & 0xFF);
    test::WriteBytes(path, std::string(line) + ":00000001FF\r\n");
    return path;
  }
  void Burn(const std::string& time, bool succeeded, const std::string& serial,
            const std::string& lot, std::string_view gtin = kGtin) {
    record::BurnRecord burn;
    burn.startTime = time;
    burn.outcome = succeeded ? "成功" : "失败";
    burn.exitCode = succeeded ? 0u : 1u;
    burn.hexPath = "C:\\Q73\\dst_q73_parameters.hex";
    // Not the hash of the file a lot is opened with, and the counts further down take these burns
    // in all the same.
    burn.sha256 = std::string(64, 'a');
    burn.user = "tech";
    burn.computer = "LINE-1";
    burn.serial = serial;
    burn.gtin = std::string(gtin);
    burn.lot = lot;
    // A failed ASSERT in a helper returns from the helper only; the test itself goes on, already
    // marked as failed.
    ASSERT_TRUE(record::AppendBurnRecord(Folder() + "burns-LINE-1.csv", burn).ok);
  }

  // Declared before environment, and so destroyed after it: the folder outlives the guard whose
  // setting points into it.
  test::ScratchFolder folder;
  test::EnvironmentGuard environment;
};

// Four actions on two lots, interleaved in one file. Each lot's state must come from its own lines
// alone: L2612A stays open although the last line closes L2612B.
TEST_F(LotsTest, ActionsAreChainedSignedAndReadBackAsTheLotsTheyLeave) {
  const std::string hex = Hex("fit.hex", 0x42);
  const record::LotAppend opened = Open("L2612A", kGtin, "300", hex);
  ASSERT_TRUE(opened.ok) << opened.error;
  // A reason a spreadsheet would take for a formula, with a comma and quotes, comes back as typed.
  const std::string reason = "=补单, \"客户\" 加 20 台";
  const record::LotAppend raised = programming::RaiseLot(Folder(), "L2612A", "320", reason, "");
  ASSERT_TRUE(raised.ok) << raised.error;
  ASSERT_TRUE(Open("L2612B", kOtherGtin, "5").ok);
  ASSERT_TRUE(programming::CloseLot(Folder(), "L2612B", "op-9").ok);

  const std::string bytes = test::ReadBytes(Lots());
  EXPECT_TRUE(bytes.starts_with(record::LotsHeader()));
  const LotsBook book = Book();
  ASSERT_TRUE(book.problem.empty()) << book.problem;
  ASSERT_EQ(book.lines.size(), 4u);
  EXPECT_EQ(book.lines[1].reason, reason);
  EXPECT_EQ(book.lines[0].operatorId, "op-7");
  EXPECT_EQ(book.lines[0].computer, platform::ComputerName());
  EXPECT_EQ(book.lastChain, book.lines.back().chain);
  const record::LotState* a = book.Find("L2612A");
  ASSERT_NE(a, nullptr);
  EXPECT_TRUE(a->open);
  EXPECT_EQ(a->gtin, kGtin);
  // The raise gives the new total, not an amount to add: 300 and then 320 leaves 320.
  EXPECT_EQ(a->target, 320);
  // The lot keeps the hash of the file's contents, which is what a burn is later compared with.
  EXPECT_EQ(a->hexSha256, platform::Sha256OfBytes(test::ReadBytes(hex)));
  const record::LotState* b = book.Find("L2612B");
  ASSERT_NE(b, nullptr);
  EXPECT_FALSE(b->open);
  ASSERT_EQ(book.Open().size(), 1u);
  EXPECT_EQ(book.Open()[0]->lot, "L2612A");
}

TEST_F(LotsTest, ALineChangedRemovedOrWrittenByAnyoneElseShowsAndNothingIsAddedAfterIt) {
  ASSERT_TRUE(Open("L1", kGtin, "300").ok);
  ASSERT_TRUE(Open("L2").ok);
  ASSERT_TRUE(Open("L3").ok);
  const std::string good = test::ReadBytes(Lots());
  // The inner find stops at the end of the header and the outer one at the end of the first
  // action, so second is where L2's line starts and third where L3's does.
  const size_t second = good.find("\r\n", good.find("\r\n") + 2) + 2;  // The second action.
  const size_t third = good.find("\r\n", second) + 2;
  // What the file's last line would be as written by someone with a key of their own, or with
  // none, its chain made right.
  const auto planted = [&](bool signedByAnother) {
    std::string part = good.substr(third, good.find("\r\n", third) - third);
    // Chain and signature are the last two fields, so cutting at the last comma twice leaves just
    // the fields that get signed.
    part = part.substr(0, part.rfind(','));  // Without its chain.
    part = part.substr(0, part.rfind(','));  // Without its signature.
    // The chain value of L2's line, which the planted line has to follow. With it the chain holds,
    // and the signature alone can give the line away.
    const std::string before = record::ReadLotsText(good, Folder()).lines[1].chain;
    std::string signature;
    if (signedByAnother) {
      // A newly made key, different from the one that signed the lines before it.
      const record::OwnKey other{*platform::NewSigningKey(), "", "", true};
      signature = record::SignatureField(other, before, part);
    }
    const std::string body = part + "," + signature;
    return good.substr(0, third) + record::ChainedLine(body, record::ChainAfter(before, body));
  };
  struct Case {
    std::string what;
    std::string bytes;
    std::string_view says;
  };
  std::string changed = good;
  // Only L1 was opened with 300, so the first match is its target. The line's chain is left as it
  // was and no longer fits the line.
  changed.replace(changed.find(",300,"), 5, ",900,");
  // Removing L2's line breaks the chain at L3's, whose value was computed from L2's and now comes
  // after L1's.
  const std::vector<Case> cases = {
      {"a target changed", changed, record::kLotsChainBroken},
      {"a line removed", good.substr(0, second) + good.substr(third), record::kLotsChainBroken},
      {"a line written with another key", planted(true), record::kSignatureDoesNotHold},
      {"a line written without a key", planted(false), record::kLotsUnsigned},
  };
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    test::WriteBytes(Lots(), each.bytes);
    const LotsBook book = Book();
    EXPECT_NE(book.problem.find(each.says), std::string::npos) << book.problem;
    // L9 is a valid new lot, so the refusal can only come from the state of the file. The error
    // must carry the problem found on reading, and the file must keep its bytes.
    const record::LotAppend refused = Open("L9");
    EXPECT_FALSE(refused.ok);
    EXPECT_NE(refused.error.find(book.problem), std::string::npos) << refused.error;
    EXPECT_EQ(test::ReadBytes(Lots()), each.bytes);
  }
}

TEST_F(LotsTest, ALastLineLeftWithoutItsEndIsLeftOutAndCutOffByTheNextWriter) {
  ASSERT_TRUE(Open("L1").ok);
  const std::string whole = test::ReadBytes(Lots());
  // The added text has no CR LF, the mark of a line that was fully written. It is therefore kept
  // apart as tornTail and not reported as a problem.
  test::WriteBytes(Lots(), whole + "2026-12-18T09:00:00+08:00,open,L2,0401");
  LotsBook book = Book();
  EXPECT_TRUE(book.problem.empty()) << book.problem;
  EXPECT_EQ(book.lines.size(), 1u);
  EXPECT_EQ(book.tornTail, "2026-12-18T09:00:00+08:00,open,L2,0401");

  // Reading left the tail in the file. The append removes it and quotes it in a notice, so what
  // was cut off is not lost silently, and L3 follows L1 directly in the chain.
  const record::LotAppend next = Open("L3");
  ASSERT_TRUE(next.ok) << next.error;
  ASSERT_EQ(next.notices.size(), 1u);
  EXPECT_NE(next.notices[0].find("open,L2,0401"), std::string::npos);
  book = Book();
  EXPECT_TRUE(book.problem.empty()) << book.problem;
  ASSERT_EQ(book.lines.size(), 2u);
  EXPECT_EQ(book.lines[1].lot, "L3");
  EXPECT_TRUE(book.tornTail.empty());
}

// L1 is left open and L2 closed, the two states the refusals need; L3 and L7 do not exist.
TEST_F(LotsTest, AnActionTheLotsDoNotAllowIsRefusedAndWritesNothing) {
  ASSERT_TRUE(Open("L1", kGtin, "3").ok);
  ASSERT_TRUE(Open("L2", kGtin, "3").ok);
  ASSERT_TRUE(programming::CloseLot(Folder(), "L2", "").ok);
  const std::string notHex = folder.Path("notes.txt");
  test::WriteBytes(notHex, "mem1: 1 2 3\r\n");
  struct Case {
    std::string what;
    // Deferred, so that each action runs in the loop below, after the file's bytes have been saved
    // for comparison. The lambdas refer to the fixture and to notHex, which must outlive them.
    std::function<record::LotAppend()> act;
    std::string says;
  };
  // Each case breaks one rule and is otherwise acceptable, so that the text expected belongs to
  // that rule. A new case should keep to this, or the result depends on the order of the checks.
  const std::vector<Case> cases = {
      {"a lot number no label can carry", [&] { return Open("L 1"); },
       programming::LotNumberInvalidText("L 1")},
      {"a lot number too long", [&] { return Open(std::string(21, 'L')); },
       programming::LotNumberInvalidText(std::string(21, 'L'))},
      {"a GTIN with a wrong check digit", [&] { return Open("L3", "04012345678902"); },
       programming::LotGtinInvalidText("04012345678902")},
      {"a target of none", [&] { return Open("L3", kGtin, "0"); },
       programming::LotTargetInvalidText("0")},
      {"a target that is no number", [&] { return Open("L3", kGtin, "3台"); },
       programming::LotTargetInvalidText("3台")},
      {"a HEX file that is none", [&] { return Open("L3", kGtin, "3", notHex); },
       notHex + " 不是有效的 Intel HEX 文件"},
      {"a lot open already", [&] { return Open("L1"); }, programming::LotAlreadyOpenText("L1")},
      {"a closed lot opened as another product", [&] { return Open("L2", kOtherGtin); },
       programming::LotWasOtherProductText("L2", std::string(kGtin))},
      {"a lot raised that is closed",
       [&] { return programming::RaiseLot(Folder(), "L2", "5", "more", ""); },
       programming::LotNotOpenText("L2")},
      {"a lot raised that was never opened",
       [&] { return programming::RaiseLot(Folder(), "L7", "5", "more", ""); },
       programming::LotNotOpenText("L7")},
      {"a target lowered", [&] { return programming::RaiseLot(Folder(), "L1", "2", "less", ""); },
       programming::LotTargetNotRaisedText("L1", 3)},
      {"a target raised without a reason",
       [&] { return programming::RaiseLot(Folder(), "L1", "5", "  ", ""); },
       std::string(programming::kLotRaiseNeedsReason)},
      {"a lot closed twice", [&] { return programming::CloseLot(Folder(), "L2", ""); },
       programming::LotNotOpenText("L2")},
  };
  const std::string before = test::ReadBytes(Lots());
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const record::LotAppend result = each.act();
    EXPECT_FALSE(result.ok);
    EXPECT_NE(result.error.find(each.says), std::string::npos) << result.error;
  }
  // Compared once after all the cases: a single byte written by one of them would show here.
  EXPECT_EQ(test::ReadBytes(Lots()), before);
  // A lot closed too early is opened again as the product it was.
  EXPECT_TRUE(Open("L2", kGtin, "4").ok);
  // Opening again sets the target afresh, here from 3 to 4, without the reason a raise asks for.
  EXPECT_EQ(Book().Find("L2")->target, 4);
}

// L1 has a target of 3 and is bound to one HEX file. The burns below fill its three places
// exactly, so that whether a device already holds a place decides if it may be burnt.
TEST_F(LotsTest, AStationOnALotBurnsOnlyItsDevicesWithItsFileUpToItsTarget) {
  const std::string hex = Hex("fit.hex", 0x42);
  const std::string lotSha = *platform::Sha256OfBytes(test::ReadBytes(hex));
  ASSERT_TRUE(Open("L1", kGtin, "3", hex).ok);
  ASSERT_TRUE(Open("L2", kGtin, "3").ok);
  ASSERT_TRUE(programming::CloseLot(Folder(), "L2", "").ok);
  // SN1 burnt; SN2 burnt, then a re-burn failed (it needs one, and holds its place); SN3 failed
  // then burnt; SN4 never succeeded.
  Burn("2026-12-18T09:00:00+08:00", true, "SN1", "L1");
  Burn("2026-12-18T09:01:00+08:00", true, "SN2", "L1");
  Burn("2026-12-18T09:02:00+08:00", false, "SN2", "L1");
  Burn("2026-12-18T09:03:00+08:00", false, "SN3", "L1");
  Burn("2026-12-18T09:04:00+08:00", true, "SN3", "L1");
  Burn("2026-12-18T09:05:00+08:00", false, "SN4", "L1");

  // An empty lot or GTIN stands for a label, or a typed serial number, that does not give one.
  const auto device = [](const std::string& serial, const std::string& lot,
                         std::string_view gtin = kGtin) {
    return DeviceSerial{serial, std::string(gtin), lot, "", ""};
  };
  struct Case {
    std::string what;
    std::string lot;
    std::optional<DeviceSerial> device;
    std::string sha256;
    std::string refusal;  // Empty: burnt.
  };
  // SN5 is also over the target in the first two cases, yet the refusal must name the wrong lot or
  // product: those checks come before the count. The last four cases are devices that have
  // succeeded once and hold a place, so a full lot does not stop them.
  const std::vector<Case> cases = {
      {"a device of another lot", "L1", device("SN5", "L9"), lotSha,
       programming::DeviceOfOtherLotText("L9", "L1")},
      {"a device of another product", "L1", device("SN5", "L1", kOtherGtin), lotSha,
       programming::DeviceOfOtherProductText(std::string(kOtherGtin), "L1", std::string(kGtin))},
      {"another HEX file", "L1", device("SN1", "L1"), std::string(64, 'f'),
       programming::HexNotTheLotsText(std::string(64, 'f'), "L1", lotSha)},
      {"a closed lot", "L2", device("SN5", "L2"), lotSha, programming::LotNotOpenText("L2")},
      {"a lot never opened", "L7", device("SN5", "L7"), lotSha, programming::LotNotOpenText("L7")},
      {"a new device at the target", "L1", device("SN5", "L1"), lotSha,
       programming::LotTargetReachedText(3)},
      {"a device that never succeeded, at the target", "L1", device("SN4", "L1"), lotSha,
       programming::LotTargetReachedText(3)},
      {"a device without a serial number, at the target", "L1", std::nullopt, lotSha,
       programming::LotTargetReachedText(3)},
      {"a device burnt, again", "L1", device("SN1", "L1"), lotSha, ""},
      {"a device that needs a re-burn", "L1", device("SN2", "L1"), lotSha, ""},
      {"a device burnt, its label without a lot", "L1", device("SN3", ""), lotSha, ""},
      {"a device burnt, typed without its GTIN", "L1", device("SN1", "", ""), lotSha, ""},
  };
  const LotsBook book = Book();
  for (const Case& each : cases) {
    SCOPED_TRACE(each.what);
    const programming::LotBurnCheck check =
        programming::CheckLotBeforeBurn(book, {each.lot, each.device, each.sha256, Folder()});
    // Compared whole and not searched for a part, so an accepted device must give no text at all.
    EXPECT_EQ(check.refusal, each.refusal);
  }
  // The counts the refusals came from: a device once, by its last attempt.
  const programming::LotBurnCheck check =
      programming::CheckLotBeforeBurn(book, {"L1", device("SN1", ""), lotSha, Folder()});
  ASSERT_TRUE(check.counts.has_value());
  // SN1 and SN3 ended in success. SN2 counts as failedNow because its last attempt failed after a
  // success, and SN4 as neverBurnt. Places taken are 2 burnt + 1 to re-burn = 3, the target.
  EXPECT_EQ(check.counts->burnt, 2u);
  EXPECT_EQ(check.counts->failedNow, 1u);
  EXPECT_EQ(check.counts->neverBurnt, 1u);
  EXPECT_EQ(check.counts->devices, 4u);
  // SN3 needed a second attempt and does not count. The yield is taken over all devices tried: 2
  // of 4 is 50.0%.
  EXPECT_EQ(check.counts->firstPass, 2u);  // SN1 and SN2.
  EXPECT_EQ(check.counts->firstPassYieldText, "50.0%");
  // Shows the devices whose last attempt succeeded, not the places taken: it reads 2 of 3 while a
  // new device is already refused.
  EXPECT_EQ(report::LotCountLine(*check.counts), "批 L1:已烧录 2 / 3 台");
  // A label without a lot is recorded with the station's, and says so.
  ASSERT_TRUE(check.device.has_value());
  EXPECT_EQ(check.device->lot, "L1");
  EXPECT_EQ(check.note, programming::kLotFromTheStation);

  // Raised, the new device is burnt.
  ASSERT_TRUE(programming::RaiseLot(Folder(), "L1", "4", "补单", "").ok);
  // Three places of four are now taken, which leaves one for SN5. The book is read again because
  // the earlier one still holds the target of 3.
  EXPECT_EQ(programming::CheckLotBeforeBurn(Book(), {"L1", device("SN5", "L1"), lotSha, Folder()})
                .refusal,
            "");
  // Lots that do not verify are no lots to burn by.
  std::string bytes = test::ReadBytes(Lots());
  // The target just raised to 4 is changed in place and its chain left alone, which breaks the
  // chain at that line.
  bytes.replace(bytes.find(",4,"), 3, ",9,");
  test::WriteBytes(Lots(), bytes);
  // SN1 with this file was accepted above, so this refusal comes from the lots file and nothing
  // about the device.
  const std::string refusal =
      programming::CheckLotBeforeBurn(Book(), {"L1", device("SN1", "L1"), lotSha, Folder()})
          .refusal;
  EXPECT_TRUE(refusal.starts_with(programming::LotsUntrustedText(""))) << refusal;
  EXPECT_NE(refusal.find(record::kLotsChainBroken), std::string::npos) << refusal;
}

// The range is 1 to 1000000, both ends included.
TEST(LotTarget, TakesACountOfDevicesAndNothingElse) {
  EXPECT_EQ(programming::LotTarget("1"), 1);
  EXPECT_EQ(programming::LotTarget("300"), 300);
  EXPECT_EQ(programming::LotTarget("1000000"), 1000000);
  // Plain digits only: a sign, a point or a space makes the text invalid, not trimmed. The
  // twenty-digit number does not fit in 64 bits and has to be refused, not wrapped round to some
  // smaller count.
  for (const std::string text :
       {"", "0", "-3", "+3", "3.0", " 3", "1000001", "99999999999999999999"}) {
    EXPECT_FALSE(programming::LotTarget(text).has_value()) << text;
  }
}

}  // namespace
}  // namespace q73
