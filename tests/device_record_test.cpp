// A device's history in the record folder: its last successful burn over every station's
// record and pending lines, found through the index beside each record and the same however
// the index stands; and the look before a burn that asks about a device burnt before.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <thread>

#include "platform/file_system.h"
#include "platform/paths.h"
#include "platform/sha256.h"
#include "platform/system_identity.h"
#include "programming/burn_checks.h"
#include "record/device_history.h"
#include "record/record_file.h"
#include "record/serial_index.h"
#include "tests/test_support.h"

namespace q73::programming {
namespace {

// A record's start time as the question gives it: this computer's local time, to the minute.
std::string LocalMinute(const std::string& startTime) {
  const std::string local = platform::LocalIsoTime(std::chrono::system_clock::time_point(
      std::chrono::seconds(record::StartSeconds(startTime).value())));
  std::string minute = local.substr(0, 10);
  return minute.append(" ").append(local.substr(11, 5));
}

record::BurnRecord Burn(const std::string& time, const std::string& serial,
                        const std::string& outcome, const std::string& sha256,
                        const std::string& computer = "LINE-1", const std::string& gtin = "") {
  record::BurnRecord record;
  record.startTime = time;
  record.durationMs = 4000;
  record.outcome = outcome;
  record.exitCode = outcome == "成功" ? 0u : 1u;
  record.hexPath = "C:\\fit\\" + sha256.substr(0, 4) + ".hex";
  record.sha256 = sha256;
  record.computer = computer;
  record.user = "wang";
  record.serial = serial;
  record.gtin = gtin;
  return record;
}

// A record of another station, written as that station's program writes it.
void WriteStation(const std::string& path, const std::vector<record::BurnRecord>& records) {
  for (const record::BurnRecord& record : records) {
    ASSERT_TRUE(record::AppendBurnRecord(path, record).ok);
  }
}

class DeviceHistoryTest : public ::testing::Test {
 protected:
  std::string Folder() const { return folder.Path("records") + platform::kPathSeparator; }
  std::string Station(const std::string& name) const { return Folder() + "burns-" + name + ".csv"; }
  std::optional<std::string> LastSha(const std::string& serial) {
    const std::vector<record::BurnRecord> last = record::LastSuccessfulBurns(Folder(), serial, "");
    EXPECT_LE(last.size(), 1u) << serial;
    return last.empty() ? std::nullopt : std::optional(last[0].sha256);
  }

  test::ScratchFolder folder;
};

TEST_F(DeviceHistoryTest, TheLastSuccessOfADeviceOnAnyStation) {
  std::filesystem::create_directories(test::FsPath(Folder()));
  WriteStation(Station("LINE-1"), {Burn("2026-01-05T08:00:00+08:00", "SN1", "成功", "a1a1"),
                                   Burn("2026-01-06T08:00:00+08:00", "SN2", "成功", "b2b2"),
                                   Burn("2026-01-07T08:00:00+08:00", "SN1", "失败", "c3c3"),
                                   Burn("2026-01-08T08:00:00+08:00", "SN1", "超时", "d4d4")});
  WriteStation(Station("LINE-2"),
               {Burn("2026-01-06T12:00:00+08:00", "SN2", "成功", "e5e5", "LINE-2"),
                Burn("2026-01-04T08:00:00+08:00", "SN1", "成功", "f6f6", "LINE-2")});
  // A line still waiting beside a third station's record: newer than its record's lines.
  test::WriteBytes(
      record::PendingPath(Station("LINE-3")),
      record::RecordHeader() +
          record::ChainedLine(record::RecordLineBody(Burn("2026-01-09T08:00:00+08:00", "SN3",
                                                          "成功", "a7a7", "LINE-3")),
                              ""));
  struct Case {
    const char* serial;
    std::optional<std::string> sha;
  };
  const Case cases[] = {
      {"SN1", "a1a1"},  // Its failed and timed-out burns since change nothing.
      {"SN2", "e5e5"},  // The other station's, which is later.
      {"SN3", "a7a7"},  // From a pending file.
      {"SN4", std::nullopt}, {"sn1", std::nullopt},  // Serial numbers are compared as they are.
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LastSha(c.serial), c.sha) << c.serial;
  }
}

// The index is a help, never the truth: deleted, made by another record, behind the record or
// damaged, the answers stay the record's.
TEST_F(DeviceHistoryTest, TheIndexIsMadeAgainOrCaughtUpWhateverBecameOfIt) {
  const std::string record = Station("LINE-1");
  std::filesystem::create_directories(test::FsPath(Folder()));
  std::vector<record::BurnRecord> burns;
  for (int i = 0; i < 30; ++i) {
    char time[32], serial[8], sha[16];
    std::snprintf(time, sizeof time, "2026-03-%02dT08:00:00+08:00", i + 1);
    std::snprintf(serial, sizeof serial, "SN%d", i % 7);
    std::snprintf(sha, sizeof sha, "s%dxx", i);
    burns.push_back(Burn(time, serial, "成功", sha));
  }
  WriteStation(record, burns);
  const std::string sorted = record::IndexFolder(record) + "burns-LINE-1.sorted";
  const std::string recent = record::IndexFolder(record) + "burns-LINE-1.recent";
  ASSERT_TRUE(test::Exists(sorted));
  auto expectAnswers = [&](const char* when) {
    for (int device = 0; device < 7; ++device) {
      const std::string serial = "SN" + std::to_string(device);
      std::string last;
      for (const record::BurnRecord& burn : burns) {
        if (burn.serial == serial) {
          last = burn.sha256;
        }
      }
      EXPECT_EQ(LastSha(serial), last) << when << ": " << serial;
    }
  };
  expectAnswers("kept in step");

  std::filesystem::remove(test::FsPath(sorted));
  std::filesystem::remove(test::FsPath(recent));
  expectAnswers("deleted");
  EXPECT_TRUE(test::Exists(sorted)) << "made again on the first look";

  // Lines added behind its back, as an older version writes them: no index entry, a chain.
  std::string text = test::ReadBytes(record);
  const record::BurnRecord late = Burn("2026-04-01T08:00:00+08:00", "SN3", "成功", "late");
  text += record::ChainedLine(record::RecordLineBody(late), std::string(64, '0'));
  test::WriteBytes(record, text);
  burns.push_back(late);
  EXPECT_EQ(LastSha("SN3"), "late");
  expectAnswers("behind the record");
  // The writer catches up at its next append.
  const record::BurnRecord next = Burn("2026-04-02T08:00:00+08:00", "SN5", "成功", "next");
  ASSERT_TRUE(record::AppendBurnRecord(record, next).ok);
  burns.push_back(next);
  expectAnswers("after the next append");

  // Damaged: its entries lead to other lines.
  std::string damaged = test::ReadBytes(sorted);
  for (char& c : damaged) {
    if (c >= '1' && c <= '8') {
      ++c;
    }
  }
  test::WriteBytes(sorted, damaged);
  expectAnswers("damaged");

  // Another record in its place: its first bytes are not those the index knew.
  test::WriteBytes(record, record::RecordHeader());
  WriteStation(record, {Burn("2026-05-01T08:00:00+08:00", "SN1", "成功", "new1")});
  EXPECT_EQ(LastSha("SN1"), "new1");
  EXPECT_EQ(LastSha("SN2"), std::nullopt);
}

// An edit the index cannot see by the record's size or first bytes (a device's serial number
// changed for another of the same length): the device's last burn is still the one the record
// itself lists, as q73fit history reads it.
TEST_F(DeviceHistoryTest, AnEditOfTheSameSizeIsNoticed) {
  const std::string record = Station("LINE-1");
  std::filesystem::create_directories(test::FsPath(Folder()));
  for (int i = 0; i < 30; ++i) {
    char time[32], serial[8], sha[16];
    std::snprintf(time, sizeof time, "2026-03-%02dT08:00:00+08:00", i + 1);
    std::snprintf(serial, sizeof serial, "SN%d", 10 + i % 11);
    std::snprintf(sha, sizeof sha, "s%dxx", i);
    WriteStation(record, {Burn(time, serial, "成功", sha)});
  }
  // What the record lists: each device's last successful line, read whole; the device looked
  // up first, before any other look could have made the index again.
  auto expectAsListed = [&](const char* what, const std::string& first) {
    std::map<std::string, std::string> listed;
    record::RecordReader reader(record);
    while (const std::optional<record::BurnRecord> burn = reader.Next()) {
      listed[burn->serial] = burn->sha256;
    }
    EXPECT_EQ(LastSha(first), listed[first]) << what << ": " << first;
    for (const auto& [serial, sha] : listed) {
      EXPECT_EQ(LastSha(serial), sha) << what << ": " << serial;
    }
  };
  expectAsListed("as written", "SN10");
  // Its own appends keep the index in step: their stamp is what the record shows afterwards,
  // so that the index is not made again for them.
  const std::string sorted = record::IndexFolder(record) + "burns-LINE-1.sorted";
  const std::optional<platform::FileStamp> made = platform::StampOf(sorted);
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  WriteStation(record, {Burn("2026-03-31T08:00:00+08:00", "SN10", "成功", "s30xx")});
  EXPECT_EQ(LastSha("SN10"), "s30xx");
  EXPECT_EQ(platform::StampOf(sorted), made) << "the index was made again after an append";
  const std::string intact = test::ReadBytes(record);
  const size_t last = intact.rfind("SN", intact.size() - 70);
  const size_t middle = intact.find("SN", intact.find("s12xx"));
  struct Case {
    const char* what;
    size_t at;                 // Where "SN1x" becomes "SN2x"... of the same length.
    bool timeOfChangePutBack;  // As a careful editor would.
  };
  const Case cases[] = {
      {"the last line's device", last, false},
      {"a line's device in the middle", middle, false},
      {"the last line's device, the time of change put back", last, true},
  };
  for (const Case& c : cases) {
    test::WriteBytes(record, intact);
    expectAsListed(c.what, "SN10");  // The index is made again for the record as it was.
    const auto before = std::filesystem::last_write_time(test::FsPath(record));
    std::string edited = intact;
    ASSERT_EQ(edited.substr(c.at, 3), "SN1") << c.what;
    edited[c.at + 2] = '2';
    const std::string device = edited.substr(c.at, 4);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    test::WriteBytes(record, edited);
    if (c.timeOfChangePutBack) {
      std::filesystem::last_write_time(test::FsPath(record), before);
    }
    expectAsListed(c.what, device);
  }
}

TEST_F(DeviceHistoryTest, BeforeABurnADeviceBurntBeforeWithOtherBytesIsADoubt) {
  const std::string hex = folder.Path("fit.hex");
  test::WriteBytes(hex, ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n");
  const std::string sha = platform::Sha256OfFile(hex).value();
  std::filesystem::create_directories(test::FsPath(Folder()));
  WriteStation(
      Station("LINE-2"),
      {Burn("2026-02-01T09:00:00+08:00", "SN-OTHER", "成功", std::string(64, 'e'), "LINE-2"),
       Burn("2026-02-01T10:00:00+08:00", "SN-SAME", "成功", sha, "LINE-2")});
  BurnCheckRequest request;
  request.hexPath = hex;
  request.templatePath = folder.Path("none.hex");
  request.recordFolder = Folder();
  struct Case {
    std::optional<std::string> serial;
    std::vector<std::string> doubts;
    std::string note;
  };
  const Case cases[] = {
      {std::nullopt, {}, ""},
      {"SN-NEW", {}, ""},
      {"SN-SAME", {}, "再次烧录相同参数"},
      {"SN-OTHER",
       {std::string("设备 SN-OTHER 已于 ")
            .append(LocalMinute("2026-02-01T09:00:00+08:00"))
            .append(" 在 LINE-2 由 wang 烧录过 eeee.hex(参数文件 不明),这次的参数不同。这次要烧录 "
                    "fit.hex(参数文件 不明)。")},
       ""},
  };
  for (const Case& c : cases) {
    request.device.reset();
    if (c.serial) {
      request.device = DeviceSerial{*c.serial, "", "", "", ""};
    }
    const BurnCheck check = CheckBeforeBurn(request);
    EXPECT_EQ(check.error, "") << c.serial.value_or("none");
    EXPECT_EQ(check.sha256, sha);
    EXPECT_EQ(check.doubts, c.doubts) << c.serial.value_or("none");
    EXPECT_EQ(check.note, c.note) << c.serial.value_or("none");
  }
}

// A device is its serial number and GTIN: the index finds each product's device of a serial
// number, with the GTIN only that one. Lines without a GTIN are the device of the one GTIN its
// serial number was burnt under; under several (the one asked about counting), a device of their
// own that may be any of them.
TEST_F(DeviceHistoryTest, ADeviceIsItsGtinAndItsSerialNumber) {
  std::filesystem::create_directories(test::FsPath(Folder()));
  const std::string a = "04012345678901", b = "09506000134352";
  WriteStation(Station("LINE-1"),
               {Burn("2026-01-05T08:00:00+08:00", "SN1", "成功", "a1", "LINE-1", a),
                Burn("2026-01-06T08:00:00+08:00", "SN1", "成功", "b1", "LINE-1", b),
                Burn("2026-01-07T08:00:00+08:00", "SN1", "成功", "a2", "LINE-1", a),
                Burn("2026-01-08T08:00:00+08:00", "SN10", "成功", "x", "LINE-1", a),
                Burn("2026-01-09T08:00:00+08:00", "SN2", "成功", "n1"),
                Burn("2026-01-10T08:00:00+08:00", "SN2", "成功", "n2", "LINE-1", a)});
  // Many more devices, so that the sorted index is searched by halving and not read whole.
  std::vector<record::BurnRecord> more;
  for (int i = 0; i < 3000; ++i) {
    more.push_back(Burn("2026-01-11T08:00:00+08:00", std::string("M").append(std::to_string(i)),
                        "成功", "m", "LINE-1", i % 2 ? a : b));
  }
  WriteStation(Station("LINE-1"), more);
  struct Case {
    const char* serial;
    std::string gtin;
    std::vector<std::string> shas;  // Newest first.
  };
  const Case cases[] = {
      {"SN1", a, {"a2"}},
      {"SN1", b, {"b1"}},
      {"SN1", "", {"a2", "b1"}},  // Without a GTIN: each product's device.
      {"SN1", "00000000000000", {}},
      {"SN10", "", {"x"}},  // Not SN1's.
      {"SN2", a, {"n2"}},   // Burnt without a GTIN, and only ever under a: a's.
      {"SN2", b, {"n1"}},   // Asked under b, the line without one may be b's.
      {"M2999", a, {"m"}},
      {"M2999", b, {}},
  };
  auto expectAnswers = [&](const char* when) {
    for (const Case& c : cases) {
      std::vector<std::string> shas;
      for (const record::BurnRecord& burn :
           record::LastSuccessfulBurns(Folder(), c.serial, c.gtin)) {
        shas.push_back(burn.sha256);
      }
      EXPECT_EQ(shas, c.shas) << when << ": " << c.serial << " " << c.gtin;
    }
  };
  expectAnswers("through the index");
  // An index of an older version, keyed by serial number alone: made again.
  const std::string sorted = record::IndexFolder(Station("LINE-1")) + "burns-LINE-1.sorted";
  std::filesystem::remove(
      test::FsPath(record::IndexFolder(Station("LINE-1")) + "burns-LINE-1.recent"));
  test::WriteBytes(sorted, "q73fit-serials 1 0 0:x\nSN1\t0\n");
  expectAnswers("after an old index");
  EXPECT_EQ(test::ReadBytes(sorted).rfind("q73fit-devices 3 ", 0), 0u);
}

// Each doubt of the look before a burn, alone, as the question and the note put it.
TEST_F(DeviceHistoryTest, TheLookBeforeABurn) {
  const std::string templatePath = folder.Path("q73_parameters.hex");
  test::WriteBytes(templatePath, test::ReadBytes(test::ProgramFolder() + "q73_parameters.hex"));
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<std::string> doubtStarts;  // Empty: none.
  };
  const Case cases[] = {
      {"a fitting", ":10B000000102030405060708090A0B0C0D0E0F10B8\r\n:00000001FF\r\n", {}},
      {"the blank template", test::ReadBytes(templatePath), {"这是空白模板 q73_parameters.hex"}},
      {"a photo", "\x89PNG\r\n\x1a\n", {"这不是有效的 Intel HEX 文件(第 1 行:"}},
      {"valid, but nothing at the memories",
       ":10000000000102030405060708090A0B0C0D0E0F78\r\n:00000001FF\r\n",
       {"文件里没有六个存储区"}},
  };
  for (const Case& c : cases) {
    const std::string hex = folder.Path("burn.hex");
    test::WriteBytes(hex, c.bytes);
    BurnCheckRequest request;
    request.hexPath = hex;
    request.templatePath = templatePath;
    const BurnCheck check = CheckBeforeBurn(request);
    ASSERT_EQ(check.doubts.size(), c.doubtStarts.size()) << c.what;
    for (size_t i = 0; i < c.doubtStarts.size(); ++i) {
      EXPECT_EQ(check.doubts[i].rfind(c.doubtStarts[i], 0), 0u)
          << c.what << ": " << check.doubts[i];
    }
    if (!c.doubtStarts.empty()) {
      EXPECT_EQ(BurnQuestion(check), check.doubts[0] + "仍要烧录吗?") << c.what;
      EXPECT_EQ(ConfirmedNote(check), "已确认:" + check.doubts[0]) << c.what;
    }
  }
  BurnCheckRequest missing;
  missing.hexPath = folder.Path("gone.hex");
  missing.templatePath = templatePath;
  EXPECT_EQ(CheckBeforeBurn(missing).error, "找不到文件:" + folder.Path("gone.hex"));
}

}  // namespace
}  // namespace q73::programming
